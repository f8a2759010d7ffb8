#pragma once

#include <string>

namespace ember::host {

// The per-user folders of the application.
//
// Layout, with <app> the application name (default "ember"):
//   data folder       $XDG_DATA_HOME/<app>/   ($XDG_DATA_HOME: fallback ~/.local/share)
//   Documents         <data folder>Documents/
//   Preferences       <data folder>Preferences/  (the user defaults' store)
//   Caches            $XDG_CACHE_HOME/<app>/  ($XDG_CACHE_HOME: fallback ~/.cache)
// A relative or empty XDG variable is ignored, as the XDG rules say. With no home folder known at
// all, the system's temporary folder stands in for it (logged once).
//
// A data-folder override puts everything under one folder DIR instead: DIR/ is the data folder and
// DIR/Caches/ the caches. The override comes from setDataFolderOverride (also set by the "--data=DIR"
// command-line option through applyDataFolderOption), else from the environment variable
// EMBER_DATA_DIR. Tests point it at a temporary folder so they never touch the real home.
//
// Every folder is created (with its parents) when asked for and returned with a trailing "/".
// Creation failures are logged; the path is returned all the same, so later writes fail visibly.

// The application name: non-empty, without "/", not "." or "..". Another name is refused (logged).
void setApplicationName(const std::string& name);
std::string applicationName();

// An empty folder clears the override. A relative folder is taken from the working directory.
void setDataFolderOverride(const std::string& folder);
// The override in force (the function's, else EMBER_DATA_DIR's), with a trailing "/"; empty when none.
std::string dataFolderOverride();

// Looks for "--data=DIR" among the arguments (argv[0] excluded) and sets the override from the last
// one found. Returns whether one was found; "--data=" with nothing after it is logged and ignored.
bool applyDataFolderOption(int argc, const char* const* argv);

std::string dataFolder();
std::string documentsFolder();
std::string cachesFolder();
std::string preferencesFolder();

// The user's home folder ($HOME when absolute, else the password database's entry), without a
// trailing "/"; empty when neither is known.
std::string homeFolder();

}  // namespace ember::host
