#pragma once

#include "base/result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace voxlet::app {

// The fixed description of the program: identity, windows and the pages' content security policy.
// It is compiled in; nothing of it is read from disk.
inline constexpr std::string_view identifier = "com.voxlet.desktop";
inline constexpr std::string_view product_name = "Voxlet";
// The project version of the build (CMakeLists.txt), declared there once.
extern const std::string_view version;
inline constexpr std::string_view description = "Voxlet desktop dictation private preview";
inline constexpr std::string_view release_channel = "preview";

// The processor architecture this build runs on, as the service is told it.
#if defined(__aarch64__)
inline constexpr std::string_view client_arch = "aarch64";
#else
inline constexpr std::string_view client_arch = "x86_64";
#endif

inline constexpr std::string_view main_window = "main";
inline constexpr std::string_view overlay_window = "overlay";

struct Rgba {
    std::uint8_t r, g, b, a;
};

struct WindowSize {
    int width;
    int height;
};

struct WindowConfig {
    std::string_view label;
    std::string_view page;
    std::string_view title;
    WindowSize size;
    WindowSize min_size; // {0, 0}: none
    bool centered;
    bool resizable;
    bool decorations;
    bool visible;
    bool focused;
    bool focusable;
    bool always_on_top;
    bool skip_taskbar;
    bool shadow;
    Rgba background;
};

// Created at start-up in this order.
inline constexpr std::array<WindowConfig, 2> windows{{
    {.label = main_window,
     .page = "index.html",
     .title = "Voxlet",
     .size = {880, 740},
     .min_size = {600, 620},
     .centered = true,
     .resizable = true,
     .decorations = true,
     .visible = true,
     .focused = true,
     .focusable = true,
     .always_on_top = false,
     .skip_taskbar = false,
     .shadow = true,
     .background = {246, 247, 251, 255}},
    {.label = overlay_window,
     .page = "index.html?overlay=1",
     .title = "Voxlet recording",
     .size = {360, 76},
     .min_size = {0, 0},
     .centered = false,
     .resizable = false,
     .decorations = false,
     .visible = false,
     .focused = false,
     .focusable = false,
     .always_on_top = true,
     .skip_taskbar = true,
     .shadow = true,
     .background = {16, 29, 53, 255}},
}};

// The overlay's sizes in logical pixels: the bar, and the bar with a result waiting to be copied.
inline constexpr WindowSize overlay_compact{360, 76};
inline constexpr WindowSize overlay_expanded{360, 256};
inline constexpr int overlay_margin = 32;

// The pages' content security policy. `connect_sources` is the shell's own origin(s) for its
// command channel; `script_hashes` are the SHA-256 sources of scripts the shell injects.
std::string content_security_policy(std::string_view connect_sources,
                                    std::string_view script_hashes);

// The service's addresses. The build fixes them; development and tests override them with
// VOXLET_API_BASE_URL, VOXLET_SITE_URL and VOXLET_EXTRA_CA_FILE.
struct ServiceAddresses {
    std::string api_base_url;  // an HTTPS origin without a trailing slash
    std::string site_url;      // the web site's origin, without a trailing slash
    std::string extra_ca_file; // empty: only the built-in roots are trusted
};

// The addresses, or why an override cannot be used: the program talks to its service over https
// only, so an address of another kind is refused before anything is sent.
Result<ServiceAddresses> service_addresses_from_environment();

// The client description that the service's dictations and usage events carry: the operating
// system `os` (the platform's), the processor architecture and the version.
nlohmann::json client_description(std::string_view os);

// True in development builds (VOXLET_DEVELOPMENT): only they honour the test switches of the
// environment (automation, the dev-server pages, short timings).
bool development_build();

} // namespace voxlet::app
