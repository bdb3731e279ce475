#pragma once
// Qt aborts when it cannot open a window system ("Reinstalling the application
// may fix this problem", status 134). Ask first, and say plainly what is missing.

#include <string>

#include "app/StartMode.h"

// Empty when one of the window systems Qt would try can be reached; otherwise
// the line to show (French, like every other text of the program).
std::string MissingDisplayMessage(const WindowSystemOptions& options);

// Prints the message on stderr when there is one; false then.
bool DisplayReachable(const WindowSystemOptions& options);
