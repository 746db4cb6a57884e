#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/widget.h"

namespace tallowin::ui {

// The list's scrollbar: a thumb sized by the share of the content in view, on a track along the
// list's right edge. Dragging the thumb scrolls; a press on the track pages toward it.
class ScrollBar final : public Widget {
 public:
  static constexpr float kWidth = 12;  // logical pixels, taken from the entries' width

  ScrollBar(std::string key, float content, float view)
      : key_(std::move(key)), content_(content), view_(view) {}

  Size layout(FrameContext& context, const BoxConstraints& constraints) override;
  void paint(FrameContext& context, Canvas& canvas, Point origin) const override;
  bool interactive() const override { return true; }
  bool focusable() const override { return false; }
  void press(Point local) override;
  void drag(Point local) override;

  // The thumb's top and length along the track, logical pixels.
  float thumbTop() const { return thumbTop_; }
  float thumbLength() const { return thumbLength_; }

 private:
  float maxOffset() const { return content_ - view_; }
  void scrollTo(float offset);

  std::string key_;
  float content_;
  float view_;
  float thumbTop_ = 0;
  float thumbLength_ = 0;
  std::map<std::string, float>* offsets_ = nullptr;
  Ui* ui_ = nullptr;
};

// A vertical list of `count` entries of one height that scrolls: only the entries in view (and
// one on either side, so the keyboard can move onto them) are built, laid out and painted, so its
// cost does not grow with the length of the list. A divider of one device pixel separates
// neighbours. The scroll offset is kept by the toolkit under `key`. An entry without a key of
// its own is keyed by its index, so its identity does not change as the list scrolls. When the
// entries do not all fit, a scrollbar takes the right edge.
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

  std::size_t count() const { return count_; }
  float entryHeight() const { return entryHeight_; }
  // From one entry's top to the next one's.
  float stride() const;
  // The offset the last layout used.
  float offset() const { return offset_; }
  // The entry at `index` if the last layout built it, and its index if `widget` is a built entry.
  const Widget* entryAt(std::size_t index) const;
  std::optional<std::size_t> indexOf(const Widget& widget) const;
  // The scrollbar, while the entries do not all fit.
  const ScrollBar* scrollBar() const { return scrollBar_.get(); }

 private:
  struct Entry {
    WidgetPtr widget;
    std::size_t index;
    float y;  // from the list's top, scroll applied
  };

  std::string key_;
  std::size_t count_;
  float entryHeight_;
  Builder builder_;
  std::vector<Entry> entries_;
  std::vector<float> dividers_;  // y of each divider in view
  float maxOffset_ = 0;
  float offset_ = 0;
  float contentWidth_ = 0;
  std::shared_ptr<ScrollBar> scrollBar_;
};

}  // namespace tallowin::ui
