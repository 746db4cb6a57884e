#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ui/widget.h"

namespace tallowin::ui {

// A vertical list of `count` entries of one height that scrolls: only the entries in view are
// built, laid out and painted, so its cost does not grow with the length of the list. A divider
// of one device pixel separates neighbours. The scroll offset is kept by the toolkit under `key`.
class ListView final : public Widget {
 public:
  using Builder = std::function<WidgetPtr(std::size_t index)>;

  ListView(std::string key, std::size_t count, float entryHeight, Builder builder)
      : key_(std::move(key)),
        count_(count),
        entryHeight_(entryHeight),
        builder_(std::move(builder)) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  void forEachChild(const std::function<void(const Widget&, Point)>& visit) const override;
  std::string scrollKey() const override { return key_; }
  std::optional<ScrollState> scrollState() const override {
    return ScrollState{offset_, maxOffset_ + size_.height, size_.height};
  }

  // Entries built for the last layout, for tests.
  std::size_t builtCount() const { return entries_.size(); }
  // The largest offset: the content's height less the view's.
  float maxOffset() const { return maxOffset_; }

 private:
  struct Entry {
    WidgetPtr widget;
    float y;  // from the list's top, scroll applied
  };

  std::string key_;
  std::size_t count_;
  float entryHeight_;
  Builder builder_;
  std::vector<Entry> entries_;
  std::vector<float> dividers_;  // y of each divider in view
  float maxOffset_ = 0;
  float offset_ = 0;  // the offset of the last layout
};

}  // namespace tallowin::ui
