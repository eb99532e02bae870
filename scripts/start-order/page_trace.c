// An audit library for the dynamic loader that records which pages of one shared library a
// program touches, in the order it first touches them. As soon as the library is mapped
// (before its initialisers run), its code and read-only data are made inaccessible; the
// first access to each page faults, the page's offset in the library is written out and
// the page gets its rights back.
//   TRACE_LIB=/app.so TRACE_OUT=file LD_AUDIT=page_trace.so program
// The file gets one line per touched page: its offset in the library, in hex.
// (A system call handed a pointer into a page not yet touched fails instead of faulting:
// good enough to see what a start touches, not for anything else.)
#define _GNU_SOURCE
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

enum { kMaxRanges = 8, kPage = 4096 };

struct range {
  uintptr_t start, end;
  int prot;
};

static struct range ranges[kMaxRanges];
static int range_count;
static uintptr_t lib_base;
static int out = -1;

static void note_page(uintptr_t offset) {
  char line[24];
  int n = sizeof line;
  line[--n] = '\n';
  do {
    line[--n] = "0123456789abcdef"[offset & 15];
    offset >>= 4;
  } while (offset);
  (void)!write(out, line + n, sizeof line - n);
}

static void on_fault(int sig, siginfo_t* info, void* context) {
  (void)context;
  uintptr_t addr = (uintptr_t)info->si_addr;
  for (int i = 0; i < range_count; ++i) {
    if (addr >= ranges[i].start && addr < ranges[i].end) {
      uintptr_t page = addr & ~(uintptr_t)(kPage - 1);
      note_page(page - lib_base);
      mprotect((void*)page, kPage, ranges[i].prot);
      return;
    }
  }
  signal(sig, SIG_DFL);  // a fault of the program's own: let it happen again, unhandled
}

// Code and read-only data of the library at `base`, except its first segment: that holds
// the dynamic symbols and relocations the loader itself reads.
static void find_ranges(uintptr_t base) {
  const ElfW(Ehdr)* header = (const ElfW(Ehdr)*)base;
  const ElfW(Phdr)* segments = (const ElfW(Phdr)*)(base + header->e_phoff);
  int first = 1;
  for (int i = 0; i < header->e_phnum; ++i) {
    const ElfW(Phdr)* ph = &segments[i];
    if (ph->p_type != PT_LOAD)
      continue;
    if (first) {
      first = 0;
      continue;
    }
    if ((ph->p_flags & PF_W) || range_count == kMaxRanges)
      continue;
    uintptr_t start = (base + ph->p_vaddr) & ~(uintptr_t)(kPage - 1);
    uintptr_t end = (base + ph->p_vaddr + ph->p_memsz + kPage - 1) & ~(uintptr_t)(kPage - 1);
    int prot = PROT_READ | ((ph->p_flags & PF_X) ? PROT_EXEC : 0);
    ranges[range_count++] = (struct range){start, end, prot};
  }
}

unsigned int la_version(unsigned int version) {
  (void)version;
  return LAV_CURRENT;
}

unsigned int la_objopen(struct link_map* map, Lmid_t lmid, uintptr_t* cookie) {
  (void)lmid;
  (void)cookie;
  const char* wanted = getenv("TRACE_LIB");
  if (!wanted)
    wanted = "/app.so";
  if (range_count || !map->l_name || !strstr(map->l_name, wanted))
    return 0;
  const char* path = getenv("TRACE_OUT");
  out = open(path ? path : "page_trace.txt", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (out < 0)
    return 0;
  lib_base = map->l_addr;
  find_ranges(map->l_addr);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGSEGV, &action, NULL);
  for (int i = 0; i < range_count; ++i)
    mprotect((void*)ranges[i].start, ranges[i].end - ranges[i].start, PROT_NONE);
  return 0;
}
