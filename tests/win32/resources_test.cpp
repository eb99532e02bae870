// The resources built into tillora.exe, read back from the file.
#include <windows.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Checks the version information, manifest and icons of the built program without running it. The
// version test reads the file through the version API into a buffer and queries that; the manifest
// and icon tests map the file as data through ResourceModule and copy resources out of it. The
// icon test goes from the group's directory to each image it names, checking sizes before it reads
// the structures.
std::wstring programPath()
{
    return testing::folderOfProgram() + L"tillora.exe";
}

// Returns an empty vector when there is no version information or it cannot be read.
// VerQueryValueW hands out pointers into this buffer, so the caller must keep it as long as it
// uses the results.
std::vector<unsigned char> versionInfo()
{
    const std::wstring path = programPath();
    DWORD ignored = 0;
    std::vector<unsigned char> data(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    if (data.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data()))
        data.clear();
    return data;
}

void carriesTheVersionInformation()
{
    std::vector<unsigned char> info = versionInfo();
    CHECK(!info.empty());
    if (info.empty())
        return;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // MAKELONG takes the low word first: MAKELONG(0, 1) is 0x00010000, major 1 and minor 0, while
    // MAKELONG(1, 0) is patch 0 and build 1.
    if (fixed) {
        CHECK_EQ(fixed->dwSignature, static_cast<DWORD>(0xFEEF04BD));
        // 1.0.0.1 as two DWORDs of major.minor and patch.build.
        CHECK_EQ((std::vector<DWORD>{fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                                     fixed->dwProductVersionLS}),
                 (std::vector<DWORD>{MAKELONG(0, 1), MAKELONG(1, 0), MAKELONG(0, 1), MAKELONG(1, 0)}));
        CHECK_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    }

    WORD* translation = nullptr;
    CHECK(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &size));
    // One pair of WORDs, language and code page; a second translation would make this 8.
    CHECK_EQ(size, 4u);
    if (translation && size >= 4)
        CHECK_EQ((std::vector<WORD>{translation[0], translation[1]}), (std::vector<WORD>{0x0409, 1252}));

    struct Row {
        const wchar_t* name;
        std::wstring value;
    };
    const Row rows[] = {
        {L"CompanyName", L"Talvex Labs"},
        {L"FileDescription", L"TALVEX Business"},
        {L"FileVersion", L"1.0.0+1"},
        {L"InternalName", L"tillora"},
        {L"LegalCopyright", L"Copyright (C) 2026 Talvex Labs. All rights reserved."},
        {L"OriginalFilename", L"tillora.exe"},
        {L"ProductName", L"TALVEX Business"},
        {L"ProductVersion", L"1.0.0+1"},
    };
    for (const Row& row : rows) {
        // The block name is the translation pair in hexadecimal: language 0409, then code page
        // 1252, which is 04e4.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + row.name;
        wchar_t* value = nullptr;
        UINT length = 0;
        const bool found = VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length);
        // A missing string becomes a visible text, so the check fails with a readable value and no
        // null pointer is used.
        CHECK_EQ(found ? std::wstring(value) : std::wstring(L"<missing>"), row.value);
    }
}

// Owns the mapping of the program file for as long as it lives. Loaded as data, the file runs no
// code and has no imports resolved; its resources can still be found.
class ResourceModule {
public:
    ResourceModule()
        : m_module(LoadLibraryExW(programPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))
    {
    }
    ~ResourceModule()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    HMODULE get() const { return m_module; }

    // Returns a copy, which stays valid after the module is freed, or an empty string when the
    // resource is absent.
    std::string bytes(const wchar_t* type, const wchar_t* name) const
    {
        // FindResourceW wants the name before the type, the reverse of this method's own order.
        HRSRC resource = FindResourceW(m_module, name, type);
        if (!resource)
            return {};
        HGLOBAL loaded = LoadResource(m_module, resource);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data ? std::string(data, SizeofResource(m_module, resource)) : std::string();
    }

private:
    HMODULE m_module;
};

BOOL CALLBACK countName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count)
{
    ++*reinterpret_cast<int*>(count);
    // TRUE keeps the enumeration going, so the count covers every name and not just the first.
    return TRUE;
}

void carriesTheManifest()
{
    const ResourceModule module;
    CHECK(module.get() != nullptr);
    int manifests = 0;
    EnumResourceNamesW(module.get(), RT_MANIFEST, countName, reinterpret_cast<LONG_PTR>(&manifests));
    CHECK_EQ(manifests, 1);

    const std::string manifest = module.bytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
    // Plain text search: attribute order, quotes and spacing must match exactly, so a manifest
    // with the same meaning but other formatting fails.
    for (const char* required : {
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>)",
             R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",  // Windows 10
         }) {
        const check::Row label(required);
        CHECK(manifest.find(required) != std::string::npos);
    }
}

#pragma pack(push, 2)
// Laid over the raw bytes of the group resource, so the layout must match the file: 6 bytes here
// and 14 per entry. Default alignment would pad an entry to 16 and shift those after the first.
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    // The resource number of the RT_ICON that holds this entry's image.
    WORD id;
};
#pragma pack(pop)

void carriesTheApplicationIcon()
{
    const ResourceModule module;
    const std::string group = module.bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
    // The header must fit before its count is read, and the count must agree with the total size
    // before any entry is. Seven entries give 6 + 7 * 14 = 104 bytes.
    CHECK(group.size() >= sizeof(IconGroupHeader));
    if (group.size() < sizeof(IconGroupHeader))
        return;
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    CHECK_EQ(header->type, static_cast<WORD>(1));
    CHECK_EQ(group.size(), sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry));
    if (group.size() != sizeof(IconGroupHeader) + header->count * sizeof(IconGroupEntry))
        return;

    std::vector<int> sizes;
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
    for (WORD i = 0; i < header->count; ++i) {
        const IconGroupEntry& entry = entries[i];
        const int size = entry.width == 0 ? 256 : entry.width;  // 0 stands for 256
        sizes.push_back(size);
        const check::Row label(std::to_string(size) + " px");
        CHECK_EQ(entry.bitCount, static_cast<WORD>(32));
        CHECK_EQ(entry.height, entry.width);

        // The image itself is there and is a decodable icon of that size.
        std::string image = module.bytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
        // The directory's own byte count must agree with the size of the image resource it points
        // to.
        CHECK_EQ(image.size(), static_cast<size_t>(entry.bytes));
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                              TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        CHECK(icon != nullptr);
        if (icon) {
            ICONINFO info{};
            BITMAP bitmap{};
            GetIconInfo(icon, &info);
            GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
            CHECK_EQ(bitmap.bmWidth, static_cast<LONG>(size));
            // GetIconInfo creates both bitmaps for the caller, so they are deleted here apart from
            // the icon.
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
    // Compares order as well as content: the group must list its images from small to large.
    CHECK_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

}

int main()
{
    return check::runCases({
        {"version information: 1.0.0+1, TALVEX Business, Talvex Labs", carriesTheVersionInformation},
        {"manifest: asInvoker, PerMonitorV2, Windows 10", carriesTheManifest},
        {"icon group 101: seven 32-bit images from 16 to 256 px", carriesTheApplicationIcon},
    });
}
