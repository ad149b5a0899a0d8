/*
 * Answers WM_GETOBJECT for a window with an accessible object that puts stated facts in front of
 * the system's standard one. SetAccessibleFacts keeps a heap copy of the facts in a window
 * property and subclasses the window. On a request for the client object, AccessibleProc looks the
 * facts up there, wraps a fresh standard object in an AnnotatedAccessible and hands that to
 * oleacc. Each wrapper holds its own copy of the facts, so it does not depend on the property,
 * whose copy is freed on replacement or at WM_NCDESTROY.
 */
#include "accessible.h"

#include <commctrl.h>

#include <atomic>
#include <utility>

namespace {

constexpr UINT_PTR kSubclassId = 0x41434346;  // one subclass per control

// False for a child's id and for a VARIANT of another type, so those calls go to the system's
// object whatever the facts say.
bool IsSelf(const VARIANT& child) {
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The caller owns the BSTR and frees it with SysFreeString. The length is passed explicitly, so
// the copy does not stop at a null character inside the text.
HRESULT CopyString(const std::wstring& text, BSTR* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's accessible object for a window with the facts laid over it.
// Every call the facts do not answer goes to the system's object. A COM
// object: it goes by Release, never by a delete through its interface,
// whose destructor is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
class AnnotatedAccessible final : public IAccessible {
 public:
  // Takes over the caller's reference to `standard`: there is no AddRef here, and the destructor's
  // Release gives it back.
  AnnotatedAccessible(IAccessible* standard, HWND window, AccessibleFacts facts)
      : standard_(standard), window_(window), facts_(std::move(facts)) {}

  // IUnknown. The interfaces of the system's object that this one does not
  // implement (IEnumVARIANT, IOleWindow) are its own.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // A client that asks again for IAccessible stays on this object; passed on, the request would
    // give it the system's object, without the facts.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) ||
        iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count goes into a local because the members are gone after `delete this`, and another
    // thread may change the count in between.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch, as the system's object has it.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                          LCID locale, DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* bad_argument) override {
    return standard_->Invoke(id, iid, locale, flags, params, result, exception,
                             bad_argument);
  }

  // IAccessible: the facts first.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (IsSelf(child) && !facts_.name.empty()) return CopyString(facts_.name, name);
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    // Unlike the name and the description, the role has no value that means "the system's": for
    // the window itself even the default role is reported.
    if (!IsSelf(child)) return standard_->get_accRole(child, role);
    if (role == nullptr) return E_INVALIDARG;
    // The caller's VARIANT may be uninitialised, so it is set up afresh; VariantClear could try to
    // free garbage.
    VariantInit(role);
    role->vt = VT_I4;
    role->lVal = facts_.role;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (IsSelf(child) && facts_.pressable) return CopyString(L"Press", action);
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (!IsSelf(child) || !facts_.pressable) return standard_->accDoDefaultAction(child);
    // A client can hold this object longer than the window lives, so the handle is checked at each
    // press.
    if (!IsWindow(window_) || !IsWindowEnabled(window_)) return E_FAIL;
    // S_OK means only that the click was queued; the control handles it later, when its thread
    // takes messages.
    return PostMessageW(window_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
  }

  // IAccessible: the system's.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return standard_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (IsSelf(child) && !facts_.description.empty()) return CopyString(facts_.description, text);
    return standard_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    return standard_->get_accKeyboardShortcut(child, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    return standard_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return standard_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~AnnotatedAccessible() { standard_->Release(); }

  // Starts at one for the creator, so AccessibleProc must release it once after handing the object
  // over.
  std::atomic<ULONG> references_{1};
  IAccessible* standard_;  // owned: one reference
  HWND window_;
  AccessibleFacts facts_;
};
#pragma GCC diagnostic pop

// The facts live in a property of the window, from SetAccessibleFacts until
// the window goes.
constexpr wchar_t kFactsProperty[] = L"PindrelAccessibleFacts";

// Null when no facts were set. The pointer still belongs to the property and is good only until
// the facts are replaced or the window goes.
AccessibleFacts* FactsOf(HWND window) {
  return static_cast<AccessibleFacts*>(GetPropW(window, kFactsProperty));
}

LRESULT CALLBACK AccessibleProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                UINT_PTR, DWORD_PTR) {
  // The object id comes as a 32-bit value in LPARAM's low half.
  AccessibleFacts* facts = FactsOf(window);
  // OBJID_CLIENT is 0xFFFFFFFC, which is -4 as a LONG. Cutting LPARAM to 32 bits first makes both
  // 0x00000000FFFFFFFC and its sign-extended form compare equal to it.
  if (message == WM_GETOBJECT && facts != nullptr &&
      static_cast<LONG>(static_cast<DWORD>(lparam)) == OBJID_CLIENT) {
    IAccessible* standard = nullptr;
    // On failure the message falls through to DefSubclassProc, and the window answers as it would
    // without facts.
    if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&standard)))) {
      auto* annotated = new AnnotatedAccessible(standard, window, *facts);
      const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, annotated);
      // Gives up the creator's reference. On success oleacc holds its own; if LresultFromObject
      // failed, this is the last one and frees the wrapper and the standard object with it.
      annotated->Release();
      return result;
    }
  }
  // The last message a window gets. The property goes before the facts are deleted, so no lookup
  // finds a dangling pointer, and the message still travels on below.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, AccessibleProc, kSubclassId);
    RemovePropW(window, kFactsProperty);
    delete facts;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

void SetAccessibleFacts(HWND control, AccessibleFacts facts) {
  // Fetched before SetPropW overwrites the only pointer to it.
  AccessibleFacts* old = FactsOf(control);
  auto* kept = new AccessibleFacts(std::move(facts));
  // If the property cannot be set, the earlier facts, if there are any, stay in force and the
  // caller is not told.
  if (!SetPropW(control, kFactsProperty, kept)) {
    delete kept;
    return;
  }
  // Freed only once the property points to the new facts; null on the first call, which delete
  // ignores.
  delete old;
  // With the same procedure and id, a repeated call updates the existing subclass instead of
  // stacking a second one. It must run on the thread that owns the window.
  SetWindowSubclass(control, AccessibleProc, kSubclassId, 0);
}
