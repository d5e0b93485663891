#pragma once

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>
#include <windows.h>
// The COM base types, which a lean <windows.h> leaves out.
#include <unknwn.h>

namespace voxlet::platform {

// A WebView2 completion or event handler from a function: the SDK's handlers are COM interfaces
// with one Invoke method, and mingw-w64 has no WRL Callback to make them. `Iid` is the
// interface's identifier, which mingw cannot take from the type itself.
// COM interfaces have no virtual destructor by design: an object ends itself in Release, and
// this final class's own destructor is the one that runs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename Interface, const IID& Iid, typename... Args>
class WebView2Handler final : public Interface {
public:
    using Function = std::function<HRESULT(Args...)>;

    // A new handler with one reference, which the caller hands to the SDK call and then drops.
    static WebView2Handler* create(Function function) {
        return new WebView2Handler(std::move(function));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, Iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_function(args...); }

private:
    explicit WebView2Handler(Function function) : m_function(std::move(function)) {}
    ~WebView2Handler() = default;

    std::atomic<ULONG> m_references{1};
    Function m_function;
};
#pragma GCC diagnostic pop

// Makes a handler, passes it to `subscribe` and lets go of the caller's reference: the SDK keeps
// its own for as long as it needs the handler.
template <typename Interface, const IID& Iid, typename... Args, typename Subscribe>
HRESULT with_handler(std::type_identity_t<std::function<HRESULT(Args...)>> function,
                     Subscribe subscribe) {
    auto* handler = WebView2Handler<Interface, Iid, Args...>::create(std::move(function));
    const HRESULT result = subscribe(handler);
    handler->Release();
    return result;
}

} // namespace voxlet::platform
