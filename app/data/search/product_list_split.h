#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Finds where each product of a written catalogue's product list ends, in
// slices of the text side by side, and gathers the products into groups of
// about `groupBytes` for the parser. The list is read as the cache writer
// writes it: objects separated by single commas, no white space between them.
// Only the outline is checked here (strings, nesting, separators); the parser
// checks every group, so a text is accepted only when it is valid JSON.
namespace product_list {

// A run of products in the text: [begin, end) holds `count` objects and the commas between them.
struct Group {
  const char* begin;
  const char* end;
  size_t count;
};

struct Split {
  std::vector<Group> groups;
  size_t total = 0;             // products in all groups
  const char* past = nullptr;   // just past the list's closing bracket
};

// `from` lies just inside the list's opening bracket. None when the list does
// not end before `end`, or something other than an object stands in it.
// `slices`: how many parts of the text are scanned side by side (at least 1);
// the answer is the same for any number.
std::optional<Split> split(const char* from, const char* end, size_t groupBytes, int slices);

}  // namespace product_list
