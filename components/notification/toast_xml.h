// The toast's XML: the generic template with the title and the body, the notification's identity
// as its launch argument, and the sound.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_XML_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_XML_H

#include <string>
#include <string_view>

namespace tallowin::components {

// The text escaped for XML content and attribute values: & < > " ' as entities, line breaks and
// tabs as character references (an attribute would otherwise turn them into spaces), and
// characters XML cannot hold (other controls, lone surrogates) as U+FFFD.
std::wstring EscapeXml(std::wstring_view text);

// <toast launch="identity"> with a ToastGeneric binding of the title and the body (its lines
// kept as line breaks of one text), and <audio silent="true|false"/>.
std::wstring ToastXml(std::wstring_view identity, std::wstring_view title, std::wstring_view body,
                      bool silent);

}  // namespace tallowin::components

#endif
