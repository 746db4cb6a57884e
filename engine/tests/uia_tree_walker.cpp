// A UI Automation client of its own process, as a screen reader is: given a window's handle (in
// hexadecimal) or `--class NAME` (the first window of that class, at any depth), it walks that
// window's element tree by navigation (first child, next sibling) and prints one line per element:
// its depth, its control type and its name (UTF-8). Exit code 0 once the whole tree was walked; 1
// with a line on standard error when a call failed.
//
// uiautomationcore's client functions are bound at run time: MinGW-w64 has no import library for
// them and declares none of them.
#include <fcntl.h>
#include <io.h>
#include <ole2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using Node = void*;

// The layouts of the client API's condition and cache request, as the Windows SDK declares them.
enum { kConditionTypeTrue = 0 };
enum { kTreeScopeElement = 1 };
enum { kAutomationElementModeFull = 1 };
enum { kNavigateNextSibling = 1, kNavigateFirstChild = 3 };
constexpr int kNameProperty = 30005;
constexpr int kControlTypeProperty = 30003;

struct Condition {
  int type;
};

struct CacheRequest {
  Condition* viewCondition;
  int scope;
  int* properties;
  int propertyCount;
  int* patterns;
  int patternCount;
  int elementMode;
};

struct Client {
  HRESULT(WINAPI* nodeFromHandle)(HWND, Node*) = nullptr;
  HRESULT(WINAPI* navigate)(Node, int, Condition*, CacheRequest*, SAFEARRAY**, BSTR*) = nullptr;
  HRESULT(WINAPI* nodeFromVariant)(VARIANT*, Node*) = nullptr;
  HRESULT(WINAPI* getPropertyValue)(Node, int, VARIANT*) = nullptr;
  BOOL(WINAPI* nodeRelease)(Node) = nullptr;

  bool bind() {
    const HMODULE library =
        ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) {
      return false;
    }
    auto find = [&](const char* name, auto& into) {
      into = reinterpret_cast<std::remove_reference_t<decltype(into)>>(
          reinterpret_cast<void*>(::GetProcAddress(library, name)));
      return into != nullptr;
    };
    return find("UiaNodeFromHandle", nodeFromHandle) && find("UiaNavigate", navigate) &&
           find("UiaHUiaNodeFromVariant", nodeFromVariant) &&
           find("UiaGetPropertyValue", getPropertyValue) && find("UiaNodeRelease", nodeRelease);
  }
};

std::string utf8(const wchar_t* text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

bool fail(const char* what, HRESULT result) {
  std::fprintf(stderr, "%s failed: 0x%08lx\n", what, static_cast<unsigned long>(result));
  return false;
}

class Walker {
 public:
  explicit Walker(const Client& client) : client_(client) {}

  // Prints `node` and everything below it; releases `node`.
  bool walk(Node node, int depth) {
    bool ok = print(node, depth);
    Node child = nullptr;
    ok = ok && step(node, kNavigateFirstChild, child);
    client_.nodeRelease(node);
    while (ok && child) {
      Node next = nullptr;
      ok = step(child, kNavigateNextSibling, next);
      ok = walk(child, depth + 1) && ok;
      child = next;
    }
    if (child) {
      client_.nodeRelease(child);
    }
    return ok;
  }

 private:
  bool print(Node node, int depth) {
    VARIANT name;
    ::VariantInit(&name);
    HRESULT result = client_.getPropertyValue(node, kNameProperty, &name);
    if (FAILED(result)) {
      return fail("name", result);
    }
    VARIANT type;
    ::VariantInit(&type);
    result = client_.getPropertyValue(node, kControlTypeProperty, &type);
    if (FAILED(result)) {
      ::VariantClear(&name);
      return fail("control type", result);
    }
    std::printf("%d %ld %s\n", depth, type.vt == VT_I4 ? type.lVal : -1L,
                name.vt == VT_BSTR ? utf8(name.bstrVal).c_str() : "");
    std::fflush(stdout);
    ::VariantClear(&name);
    ::VariantClear(&type);
    return true;
  }

  // The element in `direction` from `node`, or null when there is none.
  bool step(Node node, int direction, Node& found) {
    Condition any{kConditionTypeTrue};
    CacheRequest request{&any, kTreeScopeElement,         nullptr, 0, nullptr,
                         0,    kAutomationElementModeFull};
    SAFEARRAY* data = nullptr;
    BSTR structure = nullptr;
    found = nullptr;
    const HRESULT result = client_.navigate(node, direction, &any, &request, &data, &structure);
    if (FAILED(result)) {
      return fail("navigation", result);
    }
    bool ok = true;
    if (data) {
      // The first column of the first row is the element itself.
      LONG first[2] = {0, 0};
      VARIANT element;
      ::VariantInit(&element);
      if (SUCCEEDED(::SafeArrayGetElement(data, first, &element))) {
        const HRESULT taken = client_.nodeFromVariant(&element, &found);
        ok = SUCCEEDED(taken) || fail("node from variant", taken);
      }
      ::VariantClear(&element);
      ::SafeArrayDestroy(data);
    }
    ::SysFreeString(structure);
    return ok;
  }

  const Client& client_;
};

// The first window of the class `name`, top-level or child, or null.
HWND findByClass(const std::wstring& name) {
  struct Search {
    const std::wstring& name;
    HWND found = nullptr;
    static BOOL CALLBACK visit(HWND window, LPARAM parameter) {
      auto& search = *reinterpret_cast<Search*>(parameter);
      wchar_t className[256];
      if (::GetClassNameW(window, className, 256) > 0 && search.name == className) {
        search.found = window;
        return FALSE;
      }
      ::EnumChildWindows(window, &Search::visit, parameter);
      return search.found ? FALSE : TRUE;
    }
  } search{name};
  ::EnumWindows(&Search::visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

int main(int argc, char** argv) {
  const bool byClass = argc == 3 && std::string(argv[1]) == "--class";
  if (argc != 2 && !byClass) {
    std::fprintf(stderr, "usage: uia_tree_walker HWND-in-hex | --class NAME\n");
    return 2;
  }
  ::_setmode(::_fileno(stdout), _O_BINARY);  // lines end in "\n" alone
  const HWND window = byClass ? findByClass(std::wstring(argv[2], argv[2] + std::strlen(argv[2])))
                              : reinterpret_cast<HWND>(std::strtoull(argv[1], nullptr, 16));
  if (!window) {
    std::fprintf(stderr, "no window of the class %s\n", argv[2]);
    return 1;
  }
  ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Client client;
  if (!client.bind()) {
    std::fprintf(stderr, "uiautomationcore's client functions are missing\n");
    return 1;
  }
  Node root = nullptr;
  const HRESULT result = client.nodeFromHandle(window, &root);
  if (FAILED(result) || !root) {
    fail("node from handle", result);
    return 1;
  }
  const bool walked = Walker(client).walk(root, 0);
  ::CoUninitialize();
  return walked ? 0 : 1;
}
