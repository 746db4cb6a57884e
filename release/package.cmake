# Makes the release of a built Windows tree: the installed folder (stripped), a zip of it and the
# Windows Installer package (per user by default, per machine with ALLUSERS=1).
#
#   cmake -DBUILD_DIR=<windows build> -DVERSION=<x.y.z> -DFILE_VERSION=<x.y.z.b> -DOUT_DIR=<folder>
#         -P package.cmake
#
# FILE_VERSION is the version information the built binaries carry; the File table records it.
#
# Writes OUT_DIR/Tallowin-<VERSION>/ (the installed folder), OUT_DIR/Tallowin-<VERSION>.zip and
# OUT_DIR/Tallowin-<VERSION>.msi. The package is written by wixl from tallowin.wxs; what wixl
# cannot express is added to its tables afterwards with msibuild: the Japanese code page and
# texts, the shortcut's name and identity properties, the start-at-sign-in condition, the
# per-machine folder, the removal of the registry keys as a whole, the binaries' versions, the upgrade of the same
# version, and the installer's window (installer_ui.cmake).
#
# Given a code-signing certificate in the environment (TALLOWIN_SIGN_CERT, TALLOWIN_SIGN_PASSWORD,
# optionally TALLOWIN_SIGN_TIMESTAMP_URL; see signing.cmake), every binary is signed before the
# zip and the package are made of them, and the package is signed last; without one the release
# is unsigned and says so.
cmake_minimum_required(VERSION 3.21)

foreach(_required BUILD_DIR VERSION FILE_VERSION OUT_DIR)
  if(NOT DEFINED ${_required} OR "${${_required}}" STREQUAL "")
    message(FATAL_ERROR "package.cmake needs -D${_required}=...")
  endif()
endforeach()
# Windows Installer compares the first three fields: major and minor up to 255, build up to 65535.
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" OR CMAKE_MATCH_1 GREATER 255
   OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
  message(FATAL_ERROR "VERSION must be major.minor.build (up to 255.255.65535), not '${VERSION}'")
endif()
if(NOT FILE_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "FILE_VERSION must be four numbers a.b.c.d, not '${FILE_VERSION}'")
endif()

find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)

# The name the program's notifications give it: the Start-menu shortcut carries it.
set(_shortcut_name "ヴェルカノ")
set(_downgrade_message "新しいバージョンの Tallowin が既にインストールされています。")

set(_name Tallowin-${VERSION})
set(_stage ${OUT_DIR}/${_name})
set(_zip ${OUT_DIR}/${_name}.zip)
set(_msi ${OUT_DIR}/${_name}.msi)
set(_work ${OUT_DIR}/${_name}.work)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    list(JOIN ARGN " " _command)
    message(FATAL_ERROR "failed (${_result}): ${_command}")
  endif()
endfunction()

file(REMOVE_RECURSE ${_stage} ${_work})
file(REMOVE ${_zip} ${_msi})
file(MAKE_DIRECTORY ${_work})

message(STATUS "Installing into ${_stage}")
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_stage} --strip)

get_filename_component(_here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
include(${_here}/signing.cmake)
tallowin_signing_begin(${_work})
if(TALLOWIN_SIGNING)
  file(GLOB_RECURSE _binaries ${_stage}/*.exe ${_stage}/*.dll ${_stage}/*.so)
  foreach(_binary IN LISTS _binaries)
    tallowin_sign(${_binary})
  endforeach()
endif()

message(STATUS "Writing ${_zip}")
run(${CMAKE_COMMAND} -E chdir ${OUT_DIR} ${CMAKE_COMMAND} -E tar cf ${_zip} --format=zip ${_name})

message(STATUS "Writing ${_msi}")
set(_draft ${_work}/draft.msi)
# wixl finds the files relative to the folder it runs in.
run(${CMAKE_COMMAND} -E chdir ${_stage}
    ${WIXL} --arch x64 -D Version=${VERSION} -D SourceDir=. -o ${_draft} ${_here}/tallowin.wxs)

# Japanese (Shift-JIS, 932) before any Japanese text goes in.
file(WRITE ${_work}/_ForceCodepage.idt "\r\n\r\n932\t_ForceCodepage\r\n")
run(${MSIBUILD} ${_draft} -i ${_work}/_ForceCodepage.idt)

set(_clsid "{52F4A9D1-2568-4566-842A-CFBA74D25395}")
set(_upgrade_code "{7C3E5B0A-94D2-4F61-A8E3-2B6F1D0C9A47}")  # as in tallowin.wxs
# msidbUpgradeAttributesMigrateFeatures (1) | msidbUpgradeAttributesVersionMaxInclusive (0x200)
set(_migrate_features_up_to_inclusive 513)
# msidbCustomActionTypeTextData | msidbCustomActionTypeProperty: a formatted text into a property.
set(_set_property 51)
set(_queries
    # HKMU, written by wixl as 4, is -1 to Windows Installer: HKCU per user, HKLM per machine.
    "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4"
    # The shortcut's file is "<name>.lnk"; the short name serves file systems without long names.
    "UPDATE `Shortcut` SET `Name` = 'TALLOWIN|${_shortcut_name}' WHERE `Shortcut` = 'StartMenuShortcut'"
    # The identity Windows files the program's toasts under, and the class that takes their
    # clicks, as the program itself writes them into the shortcut.
    "CREATE TABLE `MsiShortcutProperty` (`MsiShortcutProperty` CHAR(72) NOT NULL, `Shortcut_` CHAR(72) NOT NULL, `PropertyKey` CHAR(255) NOT NULL, `PropVariantValue` CHAR(255) NOT NULL PRIMARY KEY `MsiShortcutProperty`)"
    "INSERT INTO `MsiShortcutProperty` (`MsiShortcutProperty`, `Shortcut_`, `PropertyKey`, `PropVariantValue`) VALUES ('AppUserModelId', 'StartMenuShortcut', 'System.AppUserModel.ID', 'Tallowin.Tallowin')"
    "INSERT INTO `MsiShortcutProperty` (`MsiShortcutProperty`, `Shortcut_`, `PropertyKey`, `PropVariantValue`) VALUES ('ToastActivatorClsid', 'StartMenuShortcut', 'System.AppUserModel.ToastActivatorCLSID', '${_clsid}')"
    # Start at sign-in: on with AUTOSTART=1; without AUTOSTART as the installed version of the
    # same scope had it (its Run value under HKCU per user, under HKLM per machine).
    "UPDATE `Component` SET `Condition` = 'AUTOSTART = \"1\" OR (NOT AUTOSTART AND ((NOT ALLUSERS AND TALLOWIN_RAN_AT_SIGN_IN) OR (ALLUSERS = 1 AND TALLOWIN_RAN_AT_SIGN_IN_FOR_ALL)))' WHERE `Component` = 'StartAtSignIn'"
    # Per machine (ALLUSERS=1) the program goes to Program Files: INSTALLDIR is set before the
    # folders are resolved, the folders below it follow. Per user it stays in %LOCALAPPDATA%.
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('InstallForAllUsers', ${_set_property}, 'INSTALLDIR', '[ProgramFiles64Folder]Tallowin\\')"
    "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('InstallForAllUsers', 'ALLUSERS = 1', 950)"
    "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('InstallForAllUsers', 'ALLUSERS = 1', 950)"
    # The product installed per machine stays so in its maintenance (its removal, also by an
    # upgrade) without ALLUSERS=1 on the command line. Windows Installer knows the scope from
    # the product's registration; an installer that only reads ALLUSERS (Wine's) learns it here.
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('StayForAllUsers', ${_set_property}, 'ALLUSERS', '1')"
    # The all-users Start menu per machine. Windows Installer moves ProgramMenuFolder there by
    # itself; where it is still the user's own (Wine's installer), it is set here.
    "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('AllUsersStartMenu', ${_set_property}, 'ProgramMenuFolder', '[CommonAppDataFolder]Microsoft\\Windows\\Start Menu\\Programs\\')")
foreach(_sequence InstallExecuteSequence InstallUISequence)
  list(APPEND _queries
       "INSERT INTO `${_sequence}` (`Action`, `Condition`, `Sequence`) VALUES ('StayForAllUsers', 'Installed AND TALLOWIN_INSTALLED_FOR_ALL = ProductCode', 60)"
       "INSERT INTO `${_sequence}` (`Action`, `Condition`, `Sequence`) VALUES ('AllUsersStartMenu', 'ALLUSERS = 1 AND NOT (ProgramMenuFolder >< CommonAppDataFolder)', 960)")
endforeach()
list(APPEND _queries
    "UPDATE `Component` SET `Condition` = 'NOT ALLUSERS' WHERE `Component` = 'PerUserProgramsFolder'"
    # Removal takes the activator's whole class key (the program writes into it too) and the
    # installer's own key, under HKCU per user and HKLM per machine (root -1).
    "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('RemoveActivatorClass', -1, 'Software\\Classes\\CLSID\\${_clsid}', '-', 'ToastActivator')"
    "INSERT INTO `Registry` (`Registry`, `Root`, `Key`, `Name`, `Component_`) VALUES ('RemoveInstallerKey', -1, 'Software\\Tallowin', '-', 'StartMenuShortcut')"
    # The folders the package made go on removal once empty (the installer's own below them).
    "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) VALUES ('RemoveProgramsDir', 'PerUserProgramsFolder', 'ProgramsDir', 2)"
    "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) VALUES ('RemoveAssetsRunnerDir', 'TrayIcon', 'AssetsRunnerDir', 2)"
    "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) VALUES ('RemoveAssetsWindowsDir', 'TrayIcon', 'AssetsWindowsDir', 2)"
    "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `DirProperty`, `InstallMode`) VALUES ('RemoveAssetsDir', 'TrayIcon', 'AssetsDir', 2)"
    "UPDATE `LaunchCondition` SET `Description` = '${_downgrade_message}' WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'"
    # Every installed version up to and including this one is replaced (wixl's rule stops short
    # of the same version): a rebuild, or a release that changes only the build number (Windows
    # Installer compares three fields), then upgrades in place instead of installing beside it.
    # A newer version stays refused: its detection starts above this version.
    "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'"
    "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${_upgrade_code}', '${VERSION}', ${_migrate_features_up_to_inclusive}, 'WIX_UPGRADE_DETECTED')")
# The binaries' version information, which wixl does not read: Windows Installer compares it
# (not dates and hashes) when it decides whether a file on disk is replaced.
foreach(_file TallowinExe EngineDll NotificationDll ScreenInfoDll TrayDll WindowDll AppModule)
  list(APPEND _queries
       "UPDATE `File` SET `Version` = '${FILE_VERSION}' WHERE `File` = '${_file}'")
endforeach()
include(${_here}/installer_ui.cmake)
foreach(_query IN LISTS _queries _ui_queries)
  run(${MSIBUILD} ${_draft} -q "${_query}")
endforeach()

# The package's language in its summary: Japanese (wixl writes 1033 there whatever the product's).
file(WRITE ${_work}/_SummaryInformation.idt
     "PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n7\tx64;1041\r\n")
run(${MSIBUILD} ${_draft} -i ${_work}/_SummaryInformation.idt)

if(TALLOWIN_SIGNING)
  tallowin_sign(${_draft})
  set(_signed "signed")
else()
  set(_signed "UNSIGNED")
endif()
file(RENAME ${_draft} ${_msi})
file(REMOVE_RECURSE ${_work})
message(STATUS "Release ${VERSION} (${_signed}): ${_zip}, ${_msi}")
