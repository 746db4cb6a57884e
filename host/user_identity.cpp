/*
 * Reads a process's user from its access token and returns the identifier as text. Both public
 * functions only obtain a process handle and share the token work; a failing step gives an empty
 * string.
 */
#include "host/user_identity.h"

#include <sddl.h>

#include <vector>

#include "host/unique_handles.h"

namespace tallowin::host {

namespace {

std::wstring TokenUserSid(HANDLE process) {
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(process, TOKEN_QUERY, &opened)) {
    return {};
  }
  const UniqueKernelHandle token(opened);
  // The first call has no buffer and is expected to fail; it only reports the size needed.
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) {
    return {};
  }
  // TOKEN_USER holds pointers, so its buffer keeps their alignment.
  std::vector<void*> buffer((size + sizeof(void*) - 1) / sizeof(void*));
  // With 8-byte pointers, a size of 44 rounds up to six elements, or 48 bytes.
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(void*)), &size)) {
    return {};
  }
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(user->User.Sid, &text)) {
    return {};
  }
  const UniqueLocalMemory<wchar_t> owned(text);
  // Copied into the result before owned frees the text.
  return owned.get();
}

}  // namespace

std::wstring CurrentUserSid() {
  return TokenUserSid(::GetCurrentProcess());
}

std::wstring ProcessUserSid(DWORD process_id) {
  const UniqueKernelHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (process == nullptr) {
    return {};
  }
  return TokenUserSid(process.get());
}

}  // namespace tallowin::host
