// Keeps the desktop facilities library non-empty until its first facility lands.
namespace voxlet::platform {
void linux_desktop_anchor() {}
} // namespace voxlet::platform
