#pragma once

// WebView2.h includes this header of the Windows SDK, which mingw-w64 does not ship. It declares
// the one type the WebView2 interfaces use from it: the token an event handler registration
// returns, with the SDK's layout.
typedef struct EventRegistrationToken {
    __int64 value;
} EventRegistrationToken;
