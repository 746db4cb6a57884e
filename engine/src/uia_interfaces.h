/*
 * Gives the provider code the numbers and abstract interfaces it shares with UI Automation;
 * nothing here has behaviour of its own. The constants sit in the `uia` namespace, while the
 * enumerations and pattern interfaces are global. UiaFragment implements the interfaces and UI
 * Automation calls it through their vtables, so method order, signatures and enumeration values
 * are a binary contract that cannot be changed to suit the view. Each interface is followed by a
 * declaration that ties its IID to the type, which is what lets `__uuidof` work on it with
 * MinGW-w64.
 */
#pragma once

// The UI Automation provider interfaces and identifiers the view's provider needs. MinGW-w64's
// headers declare the element provider interfaces and the property and pattern ids; the pattern
// interfaces, control type ids, event ids and their enumerations are declared here as the Windows
// SDK publishes them (same IIDs, same method order).

#include <ole2.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
#include <windows.h>

namespace tallowin::engine::uia {

// Control types.
constexpr int kButton = 50000;
constexpr int kCheckBox = 50002;
constexpr int kComboBox = 50003;
constexpr int kListItem = 50007;
constexpr int kList = 50008;
constexpr int kText = 50020;
constexpr int kGroup = 50026;
constexpr int kWindow = 50032;
constexpr int kPane = 50033;

// Events.
constexpr int kStructureChangedEvent = 20002;
constexpr int kFocusChangedEvent = 20005;
constexpr int kInvokedEvent = 20009;

// Properties the MinGW-w64 headers lack.
constexpr int kIsDialogProperty = 30174;

// An appended runtime id's first element; a root object id for WM_GETOBJECT.
constexpr int kAppendRuntimeId = 3;
// WM_GETOBJECT carries this in its LPARAM. The handler narrows that to a 32-bit long before
// comparing, so 0xFFFFFFE7 matches -25 even when the upper half of a 64-bit LPARAM is zero.
constexpr long kRootObjectId = -25;

// The literals here exceed a signed 32-bit HRESULT, hence the casts; the results are negative, so
// FAILED() holds for them. This one is what `withNode` answers for a node that is gone or a call
// that ran out of time.
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr HRESULT kElementNotEnabled = static_cast<HRESULT>(0x80040200);
// Answered when the document does not take an action, and for requests a pattern cannot meet, such
// as a horizontal scroll.
constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);

// Has two uses: a reader gets it for a direction that does not scroll, and `SetScrollPercent`
// takes it as a request to leave that direction alone. It is compared exactly, which -1 allows.
constexpr double kNoScroll = -1;

}  // namespace tallowin::engine::uia

// A fragment answers Off or On only; a node without a checked state reads as Off.
enum ToggleState { ToggleState_Off = 0, ToggleState_On = 1, ToggleState_Indeterminate = 2 };
enum ExpandCollapseState {
  ExpandCollapseState_Collapsed = 0,
  ExpandCollapseState_Expanded = 1,
  ExpandCollapseState_PartiallyExpanded = 2,
  ExpandCollapseState_LeafNode = 3
};
// The neutral value is 2, not 0: a zero-initialised ScrollAmount asks for a large step back.
enum ScrollAmount {
  ScrollAmount_LargeDecrement = 0,
  ScrollAmount_SmallDecrement = 1,
  ScrollAmount_NoAmount = 2,
  ScrollAmount_LargeIncrement = 3,
  ScrollAmount_SmallIncrement = 4
};
enum StructureChangeType {
  StructureChangeType_ChildAdded = 0,
  StructureChangeType_ChildRemoved = 1,
  StructureChangeType_ChildrenInvalidated = 2,
  StructureChangeType_ChildrenBulkAdded = 3,
  StructureChangeType_ChildrenBulkRemoved = 4,
  StructureChangeType_ChildrenReordered = 5
};

struct IInvokeProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
__CRT_UUID_DECL(IInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75,
                0x99, 0xa2)

struct IToggleProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* state) = 0;
};
__CRT_UUID_DECL(IToggleProvider, 0x56d00bd0, 0xc4f4, 0x433c, 0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e,
                0x08, 0x92)

struct IExpandCollapseProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
  virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* state) = 0;
};
__CRT_UUID_DECL(IExpandCollapseProvider, 0xd847d3a5, 0xcab0, 0x4a98, 0x8c, 0x32, 0xec, 0xb4, 0x5c,
                0x59, 0xad, 0x24)

struct ISelectionProvider : public IUnknown {
  // The array, with the references in it, passes to the caller, who destroys it.
  virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** selection) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* multiple) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* required) = 0;
};
__CRT_UUID_DECL(ISelectionProvider, 0xfb8b03af, 0x3bdf, 0x48d4, 0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b,
                0xe1, 0x68)

struct ISelectionItemProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* selected) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  get_SelectionContainer(IRawElementProviderSimple** container) = 0;
};
__CRT_UUID_DECL(ISelectionItemProvider, 0x2acad808, 0xb2d4, 0x452d, 0xa4, 0x07, 0x91, 0xff, 0x1a,
                0xd1, 0x67, 0xb2)

struct IScrollProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Scroll(ScrollAmount horizontal, ScrollAmount vertical) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetScrollPercent(double horizontal, double vertical) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontalScrollPercent(double* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticalScrollPercent(double* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontalViewSize(double* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticalViewSize(double* percent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HorizontallyScrollable(BOOL* scrollable) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_VerticallyScrollable(BOOL* scrollable) = 0;
};
__CRT_UUID_DECL(IScrollProvider, 0xb38b8077, 0x1fc3, 0x42a5, 0x8c, 0xae, 0xd4, 0x0c, 0x22, 0x15,
                0x05, 0x5a)

struct IScrollItemProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ScrollIntoView() = 0;
};
__CRT_UUID_DECL(IScrollItemProvider, 0x2360c714, 0x4bf1, 0x4b26, 0xba, 0x65, 0x9b, 0x21, 0x31, 0x61,
                0x27, 0xeb)
