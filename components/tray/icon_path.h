// Where the tray's icon files are: beside the executable, in "data" and then the engine's asset
// folder. Only the asset folder's name is taken from the engine, because the engine may hold it
// relative to the current folder ("data\assets" as the host passes it) or absolute; the icon is
// always looked up under the executable's own folder.
#ifndef TALLOWIN_COMPONENTS_TRAY_ICON_PATH_H
#define TALLOWIN_COMPONENTS_TRAY_ICON_PATH_H

#include <string>
#include <string_view>

namespace tallowin::components {

// The folder of the running executable, with links resolved; empty when unknown.
std::wstring ExecutableFolder();

// The last component of a path, trailing separators ignored.
std::wstring_view LastPathComponent(std::wstring_view path);

// `relative` is within the asset folder and may use '/' as separator.
std::wstring IconFilePath(std::wstring_view executable_folder, std::wstring_view asset_folder,
                          std::wstring_view relative);

}  // namespace tallowin::components

#endif
