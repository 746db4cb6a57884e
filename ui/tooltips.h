#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "ui/canvas.h"
#include "ui/geometry.h"
#include "ui/widget.h"

namespace tallowin::ui {

// The tooltip of a window: after the pointer has rested on a control with a tooltip for a while,
// its text shows in a small box beside the control until the pointer moves on, presses or leaves.
class Tooltips {
 public:
  // Starts a one-shot timer on the host's loop and returns what cancels it.
  using StartTimer =
      std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

  // How long the pointer rests on a control before its tooltip shows.
  static constexpr std::chrono::milliseconds kDelay{500};

  // What a tooltip needs of the window it shows in.
  struct Window {
    // The tree of the last frame; null before the first.
    std::function<const Widget*()> tree;
    // Paints a part of the view (logical pixels) again at the next frame.
    std::function<void(const Rect&)> repaint;
    // Paints the whole view again at the next frame.
    std::function<void()> redraw;
  };

  // `interaction` is the window's, read for the control under the pointer and the press.
  Tooltips(const InteractionState& interaction, Window window);
  ~Tooltips();
  Tooltips(const Tooltips&) = delete;
  Tooltips& operator=(const Tooltips&) = delete;

  // The host's timers; without them no tooltip shows.
  void setTimerSource(StartTimer startTimer) { startTimer_ = std::move(startTimer); }

  // Starts the wait for the tooltip of the control under the pointer, if it has one and nothing
  // is pressed.
  void arm();
  // Stops the wait, and takes a showing tooltip away at the next frame.
  void hide();
  // Paints the showing tooltip above the frame; `view` is the view's size in logical pixels.
  void paint(FrameContext& context, Canvas& canvas, Size view);
  // The tooltip painted in the last frame; empty when none.
  const std::string& shownText() const { return shownText_; }

  // Where a tooltip of `label`'s size goes for a control at `anchor` in a view of size `view`, all
  // in logical pixels: below the control, centred on it, kept inside the view; above it when
  // there is no room below.
  static Rect place(const Rect& anchor, Size label, Size view);

 private:
  const InteractionState& interaction_;
  Window window_;
  StartTimer startTimer_;
  std::function<void()> cancelTimer_;
  // The control whose tooltip is awaited or showing, and whether it shows.
  std::string anchorId_;
  bool shown_ = false;
  std::string shownText_;
  Rect shownBounds_;  // logical pixels; where it showed last
};

}  // namespace tallowin::ui
