#pragma once
// The user's XDG base folders (config, cache), as the desktop's base-directory rules name them.
// Plain functions of the environment, read anew on each call; any thread.
#include <string>

// $variable when it is an absolute path, else $HOME/homeRelative; "" when neither is set.
// XdgFolder("XDG_CACHE_HOME", ".cache") is ~/.cache by default.
std::string XdgFolder(const char* variable, const char* homeRelative);
