#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/src/uia_answer.h"
#include "engine/src/uia_document.h"
#include "engine/src/uia_interfaces.h"

namespace tallowin::engine {

// One node of the view's semantic view as UI Automation sees it: a fragment (the root also the
// fragment root) with the patterns its role calls for. It names its node by id and looks it up in
// the document's current tree at every call, so it survives rebuilds and answers
// UIA_E_ELEMENTNOTAVAILABLE once its node is gone.
class UiaFragment final : public IRawElementProviderSimple,
                          public IRawElementProviderFragment,
                          public IRawElementProviderFragmentRoot,
                          public IInvokeProvider,
                          public IToggleProvider,
                          public IExpandCollapseProvider,
                          public ISelectionProvider,
                          public ISelectionItemProvider,
                          public IScrollProvider,
                          public IScrollItemProvider {
 public:
  UiaFragment(std::shared_ptr<UiaDocument> document, std::string id);
  UiaFragment(const UiaFragment&) = delete;
  UiaFragment& operator=(const UiaFragment&) = delete;

  const std::string& id() const { return id_; }
  IRawElementProviderSimple* simple() { return static_cast<IRawElementProviderSimple*>(this); }

  // IUnknown (one for all the interfaces).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IRawElementProviderSimple.
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

  // IRawElementProviderFragment.
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** found) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override;
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override;
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override;
  HRESULT STDMETHODCALLTYPE SetFocus() override;
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** root) override;

  // IRawElementProviderFragmentRoot (answered by the root only).
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** found) override;
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** found) override;

  // The patterns (uia_patterns.cpp).
  HRESULT STDMETHODCALLTYPE Invoke() override;
  HRESULT STDMETHODCALLTYPE Toggle() override;
  HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* state) override;
  HRESULT STDMETHODCALLTYPE Expand() override;
  HRESULT STDMETHODCALLTYPE Collapse() override;
  HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* state) override;
  HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** selection) override;
  HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* multiple) override;
  HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* required) override;
  HRESULT STDMETHODCALLTYPE Select() override;
  HRESULT STDMETHODCALLTYPE AddToSelection() override;
  HRESULT STDMETHODCALLTYPE RemoveFromSelection() override;
  HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* selected) override;
  HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** container) override;
  HRESULT STDMETHODCALLTYPE Scroll(ScrollAmount horizontal, ScrollAmount vertical) override;
  HRESULT STDMETHODCALLTYPE SetScrollPercent(double horizontal, double vertical) override;
  HRESULT STDMETHODCALLTYPE get_HorizontalScrollPercent(double* percent) override;
  HRESULT STDMETHODCALLTYPE get_VerticalScrollPercent(double* percent) override;
  HRESULT STDMETHODCALLTYPE get_HorizontalViewSize(double* percent) override;
  HRESULT STDMETHODCALLTYPE get_VerticalViewSize(double* percent) override;
  HRESULT STDMETHODCALLTYPE get_HorizontallyScrollable(BOOL* scrollable) override;
  HRESULT STDMETHODCALLTYPE get_VerticallyScrollable(BOOL* scrollable) override;
  HRESULT STDMETHODCALLTYPE ScrollIntoView() override;

  // Which pattern interfaces a node of this kind offers.
  static bool offers(const AccessibleTree& tree, const AccessibleNode& node, PATTERNID pattern);

 private:
  ~UiaFragment() = default;
  // A reference to this fragment for a call's record: the fragment, and with it the document,
  // stays while a body may still run, also after its caller gave up waiting.
  class Keep {
   public:
    explicit Keep(UiaFragment* fragment) : fragment_(fragment) { fragment_->AddRef(); }
    Keep(const Keep& other) : Keep(other.fragment_) {}
    Keep& operator=(const Keep&) = delete;
    ~Keep() { fragment_->Release(); }
    UiaFragment* operator->() const { return fragment_; }

   private:
    UiaFragment* fragment_;
  };

  // Runs `body(node, place)` with this fragment's node on the window's thread and hands what it
  // put in `place` to `out`; UIA_E_ELEMENTNOTAVAILABLE when the node is gone, the view is, or
  // the window's thread did not answer in time (the value is then released, never written to
  // `out`). The body may outlive the caller: it captures by value.
  template <typename T, typename Body>
  HRESULT withNode(T* out, Body body) {
    Answer<T> answer;
    const bool answered = document_->onWindowThread<Answer<T>>(
        [self = Keep(this), body = std::move(body)](Answer<T>& into) {
          const UiaDocument& document = *self->document_;
          const AccessibleNode* node =
              document.connected() ? document.tree().find(self->id_) : nullptr;
          into.result = node ? body(*node, into.place()) : uia::kElementNotAvailable;
        },
        answer);
    if (!answered) {
      return uia::kElementNotAvailable;
    }
    *out = answer.take();
    return answer.result;
  }
  // The same for a body that answers an HRESULT alone.
  template <typename Body>
  HRESULT withNode(Body body) {
    int nothing = 0;
    return withNode(&nothing, [body = std::move(body)](const AccessibleNode& node, int*) {
      return body(node);
    });
  }
  // Answers a property of the node: E_POINTER without a place for it, UIA_E_ELEMENTNOTAVAILABLE
  // when the node is gone, else what `read` gives for it.
  template <typename T, typename Read>
  HRESULT readNode(T* out, Read read) {
    if (!out) {
      return E_POINTER;
    }
    return withNode(out, [read](const AccessibleNode& node, T* into) {
      *into = read(node);
      return S_OK;
    });
  }
  // Takes an action on the node; `enabledOnly` refuses it for a disabled node.
  HRESULT act(const char* action, double argument = 0, bool enabledOnly = true);

  std::atomic<ULONG> references_{1};
  std::shared_ptr<UiaDocument> document_;
  std::string id_;
};

// A list's vertical scroll position and view size in percent, as the Scroll pattern reads them;
// -1 (no scrolling) when the content fits.
double verticalPercent(const AccessibleNode& node);
double verticalViewSize(const AccessibleNode& node);

}  // namespace tallowin::engine
