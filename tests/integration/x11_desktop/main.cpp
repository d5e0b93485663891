#include "display_check.h"
#include "x11_session.h"

#include <cstdlib>

// Every test here runs against the X server of scripts/peers/with-xvfb, with GTK's main loop
// running as the program's user-interface thread.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!voxlet::testing::has_x_display()) {
        return 1;
    }
    // The text view types through GTK's own input method, whatever the desktop would choose.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    voxlet::testing::GtkThread ui;
    if (!ui.running()) {
        std::fprintf(stderr, "GTK could not start on this display.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
