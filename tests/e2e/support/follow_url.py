#!/usr/bin/env python3
"""The test's web browser: the program opens the authorization address with it, and it follows
the redirects to the program's loopback listener, the way a person approving the sign-in would.
Trusts the local service's own certificate authority (VOXLET_EXTRA_CA_FILE)."""
import os
import ssl
import sys
import urllib.request

context = ssl.create_default_context(cafile=os.environ["VOXLET_EXTRA_CA_FILE"])
log = os.environ.get("VOXLET_TEST_BROWSER_LOG")
try:
    with urllib.request.urlopen(sys.argv[1], context=context, timeout=20) as response:
        outcome = f"{response.status} {response.geturl().split('?')[0]}"
except Exception as error:  # recorded for the test to show, never raised into GIO
    outcome = f"failed: {error}"
if log:
    with open(log, "a") as out:
        out.write(outcome + "\n")
