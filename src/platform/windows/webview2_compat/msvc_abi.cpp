// The few parts of MSVC's runtime that the WebView2 SDK's static loader calls. The loader is
// compiled with MSVC; mingw-w64's runtime has other names for these or none, so they are given
// here with MSVC's names and meaning. Nothing else in the program uses them.

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <windows.h>

extern "C" {

// The /GS stack cookie: written into a frame on entry and compared on return.
std::uintptr_t __security_cookie = 0x00002B992DDFA232ULL;

void __security_check_cookie(std::uintptr_t cookie) {
    if (cookie != __security_cookie) {
        // A smashed stack frame: nothing in this process can be trusted any more.
        std::abort();
    }
}

} // extern "C"

namespace {

// MSVC's runtime seeds the cookie before any of its code runs; so does this, before main and
// before any loader function has a frame that holds the old value.
[[gnu::constructor]] void seed_security_cookie() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::uintptr_t cookie = static_cast<std::uintptr_t>(counter.QuadPart);
    cookie ^= static_cast<std::uintptr_t>(GetCurrentProcessId()) << 32;
    cookie ^= static_cast<std::uintptr_t>(GetCurrentThreadId());
    cookie ^= static_cast<std::uintptr_t>(GetTickCount64()) << 16;
    cookie ^= reinterpret_cast<std::uintptr_t>(&cookie);
    // The upper 16 bits stay clear, as MSVC's do, so the cookie is never a valid address.
    cookie &= 0x0000FFFFFFFFFFFFULL;
    if (cookie == 0 || cookie == 0x00002B992DDFA232ULL) {
        cookie = 0x00002B992DDFA233ULL;
    }
    __security_cookie = cookie;
}

} // namespace

// Control Flow Guard: an indirect call goes through this pointer with its target in rax. The
// program is not built for the guard, so the dispatch is the plain jump.
__asm__(".text\n"
        ".globl voxlet_guard_dispatch_icall\n"
        "voxlet_guard_dispatch_icall:\n"
        "    jmp *%rax\n");
extern "C" void voxlet_guard_dispatch_icall();
extern "C" {
void (*__guard_dispatch_icall_fptr)() = &voxlet_guard_dispatch_icall;
}

// operator new(size_t, const std::nothrow_t&), operator delete(void*, size_t) and std::nothrow,
// under MSVC's decorated names.
void* msvc_new_nothrow(std::size_t size,
                       const std::nothrow_t& tag) __asm__("\"??2@YAPEAX_KAEBUnothrow_t@std@@@Z\"");
void* msvc_new_nothrow(std::size_t size, const std::nothrow_t& tag) {
    return ::operator new(size, tag);
}

void msvc_delete_sized(void* memory, std::size_t size) __asm__("\"??3@YAXPEAX_K@Z\"");
void msvc_delete_sized(void* memory, std::size_t size) {
    ::operator delete(memory, size);
}

extern "C" const std::nothrow_t msvc_nothrow __asm__("\"?nothrow@std@@3Unothrow_t@1@B\"");
extern "C" const std::nothrow_t msvc_nothrow{};

// Thread-safe initialisation of function-local statics. MSVC's code compares a static's guard
// with the thread's epoch (a thread-local read through _tls_index) and calls the header only when
// the guard is newer. The thread's epoch stays at its lowest value here, so every check goes to
// the header, which finds the static initialised and returns: slower by a lock, never wrong.
__asm__(".section .tls$,\"dw\"\n"
        ".globl _Init_thread_epoch\n"
        ".p2align 2\n"
        "_Init_thread_epoch:\n"
        "    .long 0x80000000\n"
        ".text\n");

namespace {

constexpr int being_initialised = -1;
constexpr int not_initialised = 0;

std::mutex& init_lock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& init_done() {
    static std::condition_variable done;
    return done;
}

int last_epoch = INT_MIN;

} // namespace

extern "C" {

// On return the guard is "being initialised" when this thread must run the initialiser.
void _Init_thread_header(int* guard) {
    std::unique_lock lock(init_lock());
    init_done().wait(lock, [guard] { return *guard != being_initialised; });
    if (*guard == not_initialised) {
        *guard = being_initialised;
    }
}

void _Init_thread_footer(int* guard) {
    {
        const std::lock_guard lock(init_lock());
        *guard = ++last_epoch;
    }
    init_done().notify_all();
}

// An initialiser that threw: the next caller tries again.
void _Init_thread_abort(int* guard) {
    {
        const std::lock_guard lock(init_lock());
        *guard = not_initialised;
    }
    init_done().notify_all();
}

} // extern "C"
