// Tests of numora.exe's resources (the numora.exe built beside these tests): its application manifest and
// its version resource, as Windows and Explorer read them.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/windows_text.h"

namespace {

// The path of numora.exe, beside the program running these tests.
std::wstring NumoraExe() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"numora.exe";
}

// numora.exe loaded for its resources only, freed at the end.
class NumoraResources : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryExW(NumoraExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << Utf8FromWide(NumoraExe()) << ": " << SystemMessage(GetLastError());
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
};

// The manifest Windows reads at start (resource 1 of type RT_MANIFEST): long paths, Windows 10 and 11 as
// the systems it was made for, UTF-8 as the ANSI code page, run as the user who starts it.
TEST_F(NumoraResources, ManifestIsTheOneWindowsReadsAtStart) {
  HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << "no manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module_, found)));
  ASSERT_NE(bytes, nullptr);
  const std::string manifest(bytes, SizeofResource(module_, found));
  for (const char* setting :
       {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"}) {
    EXPECT_NE(manifest.find(setting), std::string::npos) << setting;
  }
}

// The version resource Explorer's Properties show.
TEST_F(NumoraResources, VersionResourceNamesTheProductVersionAndHolder) {
  const std::wstring exe = NumoraExe();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_NE(size, 0u) << "no version resource";
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 1));  // 1.2, written 1.02
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  struct Value {
    const wchar_t* name;
    const char* text;
  };
  const Value kValues[] = {
      {L"ProductName", "NUMORA"},
      {L"ProductVersion", "1.02"},
      {L"FileVersion", "1.02"},
      {L"CompanyName", "the NUMORA developers"},
      {L"LegalCopyright", "Copyright (c) 2026 the NUMORA developers"},
      {L"OriginalFilename", "numora.exe"},
  };
  for (const Value& value : kValues) {
    SCOPED_TRACE(value.text);
    wchar_t* text = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + value.name;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length));
    EXPECT_EQ(Utf8FromWide(std::wstring_view(text, length > 0 ? length - 1 : 0)), value.text);
  }
}

}  // namespace
