#pragma once

#include <string>

#include "ui/widget.h"

namespace tallowin::ui {

// A file path on one line. When it does not fit, its middle gives way to "…" so that its start
// and its last part (the file's name) stay readable; the whole path then shows as a tooltip.
class PathText final : public Widget {
 public:
  PathText(std::string path, TextStyle style) : path_(std::move(path)), style_(style) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;
  Semantics semantics() const override { return {Role::Text, path_, true, std::nullopt}; }
  // Only a shortened path takes the pointer, for its tooltip; it never takes the focus.
  bool interactive() const override { return shortened_; }
  bool focusable() const override { return false; }
  std::string tooltip() const override { return shortened_ ? path_ : std::string(); }

  // What the last layout shows.
  const std::string& shown() const { return shown_; }

 private:
  std::string path_;
  TextStyle style_;  // logical pixels
  std::string shown_;
  bool shortened_ = false;
  WidgetPtr line_;
};

// `path` shortened in the middle to `keep` code points of its start, "…", and its last part from
// the last separator on; the pure string step of PathText.
std::string shortenPathMiddle(const std::string& path, std::size_t keep);

}  // namespace tallowin::ui
