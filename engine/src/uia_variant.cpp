/*
 * Makes VARIANTs that own their contents. Each maker sets the type tag together with its matching
 * field, since VariantClear goes by the tag when it frees.
 */
#include "engine/src/uia_variant.h"

namespace tallowin::engine {

BSTR utf8ToBstr(const std::string& utf8) {
  // Measures first, then converts into the buffer: the two UTF-8 bytes of é become one UTF-16
  // unit.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  BSTR text = ::SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (text && length > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text, length);
  }
  return text;
}

Variant Variant::text(const std::string& utf8) {
  Variant v;
  v.value_.vt = VT_BSTR;
  v.value_.bstrVal = utf8ToBstr(utf8);
  return v;
}

Variant Variant::boolean(bool value) {
  Variant v;
  v.value_.vt = VT_BOOL;
  v.value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::integer(int value) {
  Variant v;
  v.value_.vt = VT_I4;
  v.value_.lVal = value;
  return v;
}

Variant Variant::real(double value) {
  Variant v;
  v.value_.vt = VT_R8;
  v.value_.dblVal = value;
  return v;
}

Variant Variant::unknown(IUnknown* object) {
  Variant v;
  // A null object leaves the Variant as VT_EMPTY; otherwise VariantClear later drops the reference
  // added here.
  if (object) {
    object->AddRef();
    v.value_.vt = VT_UNKNOWN;
    v.value_.punkVal = object;
  }
  return v;
}

}  // namespace tallowin::engine
