#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/canvas.h"
#include "ui/overlay.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widget.h"

namespace tallowin::ui {

enum class Cursor { Arrow, Hand };
enum class Key { Tab, Enter, Space, Escape, Up, Down, Home, End, PageUp, PageDown };

class ListView;

// The toolkit's side of one window: it builds the widget tree from the application's build
// function when a frame is due, lays it out, paints it, and turns pointer and keyboard input into
// hover, press, focus and activation. Nothing is built or painted unless a frame was requested.
class Ui {
 public:
  using Build = std::function<WidgetPtr()>;
  // Starts a one-shot timer on the host's loop and returns what cancels it.
  using StartTimer =
      std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

  // How long the pointer rests on a control before its tooltip shows.
  static constexpr std::chrono::milliseconds kTooltipDelay{500};

  // `scheduleFrame` is called once per requested frame, so the host can arrange for
  // renderFrame() to run (a paint of the window, for example).
  Ui(Theme theme, std::shared_ptr<TextEngine> text, Build build,
     std::function<void()> scheduleFrame = {});
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // The view's size in device pixels and its scale (1 at 96 DPI); requests a frame.
  void resize(int width, int height, float scale);

  // Lets go of the frame's pixels and the rendered glyphs while nothing is shown; the next frame
  // is painted whole, into new pixels.
  void releaseSurfaces();

  // The installed fonts changed: the next frame is laid out and drawn with them.
  void reloadFonts();

  // Draws with other colours from the next frame on (high contrast came or went).
  void setTheme(Theme theme);

  // Rebuilds and repaints the whole view at the next frame: the application's state changed.
  void requestRedraw();
  // The host's timers, for tooltips; without them no tooltip shows.
  void setTimerSource(StartTimer startTimer) { startTimer_ = std::move(startTimer); }

  using ModalId = std::uint64_t;
  // Shows a modal layer built by `build` above everything else: the rest is dimmed and takes no
  // input. A click on the dimmed part or Escape closes it and calls `onDismissed`.
  ModalId showModal(Build build, std::function<void()> onDismissed = {},
                    ModalPlacement placement = {});
  // Closes the top modal layer without calling its onDismissed (the layer chose an action).
  void closeModal();
  // Closes the layer `id` and any layer opened above it (a menu of its drop-down) without calling
  // their onDismissed; nothing when it is closed already.
  void closeModal(ModalId id);
  bool hasModal() const { return !modals_.empty(); }
  const Theme& theme() const { return theme_; }
  bool frameRequested() const { return requested_; }
  // Builds, lays out and paints the frame. When only interaction state changed since the last
  // frame (hover, press, focus, a tooltip), only the affected part is painted again.
  const Pixmap& renderFrame();
  const Pixmap& pixmap() const { return pixmap_; }
  // The page's background colour, 0xAARRGGBB.
  std::uint32_t background() const { return theme_.colors.surface.packed(); }
  // The part of the pixmap the last frame painted, in device pixels: what the view must present.
  RectI lastDamage() const { return lastDamage_; }
  // The tooltip showing in the last frame; empty when none.
  const std::string& tooltip() const { return tooltipText_; }

  // Pointer input in device pixels.
  void pointerMove(Point device);
  void pointerDown(Point device);
  void pointerUp(Point device);
  void pointerLeave();
  // The press ended outside the view's control (the window lost the pointer's capture): the
  // pressed control lets go without acting, and the pointer counts as gone.
  void pointerCancel();
  // A wheel turn over the view, in logical pixels (positive scrolls down), at a device point.
  void wheel(Point device, float delta);
  // Returns whether the key was used.
  bool keyDown(Key key, bool shift = false);

  // The cursor the view should show where the pointer is.
  Cursor cursor() const;
  // The semantic view of the last frame.
  SemanticNode semantics() const;
  // The same view layer by layer: the application's tree, then each modal layer above it with the
  // identity of the widget that opened it (a drop-down for its menu; empty for a dialog).
  struct SemanticLayer {
    SemanticNode tree;
    std::string owner;
  };
  std::vector<SemanticLayer> semanticLayers() const;
  float scale() const { return scale_; }

  // What assistive technology does to the widgets of the last frame, by identity. Each answers
  // false, doing nothing, when no such widget can take the action; only the top layer takes
  // input, as with the pointer and the keyboard.
  // Acts as a click on the control does.
  bool activate(const std::string& id);
  // Moves the keyboard focus to the control, with its ring showing.
  bool focus(const std::string& id);
  // Scrolls a scrolling widget to `offset`, or by `delta`, logical pixels (the next layout keeps
  // it within the content).
  bool scrollTo(const std::string& id, float offset);
  bool scrollBy(const std::string& id, float delta);
  // Scrolls the widget's nearest scrolling ancestor just far enough to show all of the widget.
  bool scrollIntoView(const std::string& id);
  // Closes the modal layer the widget opened (a drop-down's menu), without a choice.
  bool closeLayerOpenedBy(const std::string& id);
  const InteractionState& interaction() const { return interaction_; }
  // Where the widget `id` of the last frame is, in logical pixels.
  std::optional<Rect> boundsOf(const std::string& id) const;

 private:
  void layoutTree();
  void updateHover();
  // Schedules a frame that paints again only the widget `id` (with a margin for its focus ring).
  void repaint(const std::string& id);
  void repaintRect(const Rect& logical);
  void armTooltip();
  void hideTooltip();
  Rect tooltipRect(const Rect& anchor, const TextLayout& label) const;
  void paintTooltip(FrameContext& context, Canvas& canvas);
  Widget* find(const std::string& id) const;
  // The widget `id` when it lies in the layer that takes input.
  Widget* findInTopLayer(const std::string& id) const;
  // Marks the focused widget and the open state of drop-downs in a semantic tree.
  void annotate(SemanticNode& node) const;
  Widget* deepestInteractiveUnderPointer() const;
  std::vector<Widget*> focusOrder() const;

  // Keyboard focus: moves it with its ring showing and scrolls its list entry into view.
  void focusWidget(const std::string& id);
  // Where a widget sits in a list: the list, the entry's index and the widget's identity below
  // the entry's (empty for the entry itself).
  struct EntryPlace {
    const ListView* list;
    std::size_t index;
    std::string suffix;
  };
  std::optional<EntryPlace> entryPlaceOf(const std::string& id) const;
  const ListView* listWithKey(const std::string& key) const;
  // The first list of the layer that takes input (that `matches`, when given).
  const ListView* firstListInTopLayer(
      const std::function<bool(const ListView&)>& matches = {}) const;
  // Scrolls the list so its entry `index` shows whole; true when the offset changed.
  bool scrollEntryIntoView(const ListView& list, std::size_t index);
  // Focuses, at the next layout, the control of the list's entry `index` with the identity
  // suffix given (its first control when it has none such), scrolling the entry into view.
  void focusEntry(const ListView& list, std::size_t index, std::string suffix);
  bool moveInList(Key key);
  bool moveInMenu(Key key);
  // After a layout: the focus asked for, the dialog's first control, the opener's focus back,
  // or the neighbour of an entry that went. True when the focus or a scroll offset changed.
  bool settleFocus();
  Point logical(Point device) const { return {device.x / scale_, device.y / scale_}; }

  Theme theme_;
  std::shared_ptr<TextEngine> text_;
  Build build_;
  std::function<void()> scheduleFrame_;
  StartTimer startTimer_;

  Pixmap pixmap_;
  // The view's size in device pixels; the pixmap has it except while its pixels are released.
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1;
  bool requested_ = false;
  bool fullRepaint_ = true;
  Rect damage_;  // logical pixels; what a partial repaint covers
  RectI lastDamage_;

  // The tooltip: the control it belongs to, whether it shows, where it showed last.
  std::string tooltipFor_;
  bool tooltipShown_ = false;
  std::string tooltipText_;
  Rect tooltipBounds_;  // logical pixels
  std::function<void()> cancelTooltipTimer_;
  WidgetPtr tree_;
  std::optional<Point> pointer_;  // logical pixels; none while outside the view
  InteractionState interaction_;
  std::map<std::string, float> scrollOffsets_;

  struct Modal {
    ModalId id;
    Build build;
    std::function<void()> onDismissed;
    ModalPlacement placement;
    // The control that had the focus when the layer opened; it gets it back when it closes.
    std::string opener;
    bool openerFocusVisible = false;
  };
  void focusBackTo(const Modal& closed);

  struct PendingFocus {
    std::string listKey;
    std::size_t index;
    std::string suffix;
  };
  std::optional<PendingFocus> pendingFocus_;
  bool focusFirstInLayer_ = false;
  std::optional<std::pair<std::string, bool>> focusBack_;  // identity, ring showing
  // Where the focus was at the last layout, when it was in a list.
  std::optional<PendingFocus> lastFocusInList_;
  std::vector<Modal> modals_;
  ModalId nextModalId_ = 1;
  const Widget* topLayer_ = nullptr;  // input and focus stay within it
  void dismissTop();
};

}  // namespace tallowin::ui
