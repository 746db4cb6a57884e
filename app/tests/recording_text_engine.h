#pragma once

// The platform's text engine with a record of the layouts drawn through it: what a screen showed,
// for tests that ask which glyphs of which fonts a name was drawn with.

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/text.h"

namespace tallowin::app::testing {

class RecordingTextEngine final : public ui::TextEngine {
 public:
  explicit RecordingTextEngine(std::shared_ptr<ui::TextEngine> engine)
      : engine_(std::move(engine)) {}

  Metrics metrics(const ui::TextStyle& style) const override { return engine_->metrics(style); }
  float measure(std::string_view text, const ui::TextStyle& style) const override {
    return engine_->measure(text, style);
  }
  ui::TextLayout layout(std::string_view text, const ui::TextStyle& style, float maxWidth,
                        int maxLines) const override {
    return engine_->layout(text, style, maxWidth, maxLines);
  }
  void draw(ui::Canvas& canvas, const ui::TextLayout& layout, ui::Point origin,
            const ui::TextStyle& style, ui::TextAlign align, float boxWidth) const override {
    drawn_.push_back(layout);
    engine_->draw(canvas, layout, origin, style, align, boxWidth);
  }
  std::size_t hitTest(const ui::TextLayout& layout, ui::Point point) const override {
    return engine_->hitTest(layout, point);
  }
  ui::Point caretPosition(const ui::TextLayout& layout, std::size_t offset) const override {
    return engine_->caretPosition(layout, offset);
  }
  void reloadFonts() override { engine_->reloadFonts(); }
  void dropCaches() override { engine_->dropCaches(); }
  std::vector<ShownGlyph> shownGlyphs(const ui::TextLayout& layout) const override {
    return engine_->shownGlyphs(layout);
  }

  // The layouts drawn since the last call, in drawing order.
  std::vector<ui::TextLayout> takeDrawn() { return std::exchange(drawn_, {}); }

 private:
  std::shared_ptr<ui::TextEngine> engine_;
  mutable std::vector<ui::TextLayout> drawn_;
};

}  // namespace tallowin::app::testing
