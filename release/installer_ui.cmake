# The installer's own window, in Japanese, for package.cmake: wixl writes no user interface, so
# its tables are added here as msibuild queries (_ui_queries). One dialog before the
# installation, with the start-at-sign-in checkbox (AUTOSTART), one at each end (done,
# cancelled, failed) and Windows Installer's files-in-use dialog. Silent installs (/qn) show none
# of them.
#
# The checkbox starts as the installed version had it (TALLOWIN_RAN_AT_SIGN_IN); left unchecked,
# it sets AUTOSTART=0 so that an upgrade turns the option off as the user asked.

set(_title "Tallowin セットアップ")
set(_welcome "Tallowin（ヴェルカノ）[ProductVersion] をインストールします。")
set(_what "共有ファイルの変更を通知するプログラムです。")
set(_where "インストール先（このユーザー専用、管理者の権限は不要）:")
set(_autostart "サインイン時に Tallowin を起動する")
set(_install "インストール")
set(_cancel "キャンセル")
set(_close "閉じる")
set(_finished "インストールが完了しました。スタート メニューの「ヴェルカノ」から Tallowin を起動できます。")
set(_in_use "次のプログラムが、更新するファイルを使っています。終了させてから続けます。")
set(_close_and_continue "終了して続行")
set(_user_exit "セットアップを中止しました。何も変更されていません。")
set(_fatal_error "エラーのため、インストールを完了できませんでした。何も変更されていません。")

set(_ui_queries
    "CREATE TABLE `TextStyle` (`TextStyle` CHAR(72) NOT NULL, `FaceName` CHAR(32) NOT NULL, `Size` INT NOT NULL, `Color` LONG, `StyleBits` INT PRIMARY KEY `TextStyle`)"
    "CREATE TABLE `Dialog` (`Dialog` CHAR(72) NOT NULL, `HCentering` INT NOT NULL, `VCentering` INT NOT NULL, `Width` INT NOT NULL, `Height` INT NOT NULL, `Attributes` LONG, `Title` CHAR(128) LOCALIZABLE, `Control_First` CHAR(50) NOT NULL, `Control_Default` CHAR(50), `Control_Cancel` CHAR(50) PRIMARY KEY `Dialog`)"
    "CREATE TABLE `Control` (`Dialog_` CHAR(72) NOT NULL, `Control` CHAR(50) NOT NULL, `Type` CHAR(20) NOT NULL, `X` INT NOT NULL, `Y` INT NOT NULL, `Width` INT NOT NULL, `Height` INT NOT NULL, `Attributes` LONG, `Property` CHAR(72), `Text` CHAR(0) LOCALIZABLE, `Control_Next` CHAR(50), `Help` CHAR(50) LOCALIZABLE PRIMARY KEY `Dialog_`, `Control`)"
    "CREATE TABLE `ControlEvent` (`Dialog_` CHAR(72) NOT NULL, `Control_` CHAR(50) NOT NULL, `Event` CHAR(50) NOT NULL, `Argument` CHAR(255) NOT NULL, `Condition` CHAR(255), `Ordering` INT PRIMARY KEY `Dialog_`, `Control_`, `Event`, `Argument`, `Condition`)"
    "CREATE TABLE `CheckBox` (`Property` CHAR(72) NOT NULL, `Value` CHAR(64) PRIMARY KEY `Property`)"
    # A Japanese UI face of Windows 10 and 11.
    "INSERT INTO `TextStyle` (`TextStyle`, `FaceName`, `Size`) VALUES ('TallowinText', 'Yu Gothic UI', 9)"
    "INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'TallowinText')"
    "INSERT INTO `CheckBox` (`Property`, `Value`) VALUES ('AUTOSTART', '1')"

    # Before the installation (visible, modal).
    "INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('InstallDlg', 50, 50, 370, 170, 3, '${_title}', 'AutoStart', 'Install', 'Cancel')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('InstallDlg', 'Welcome', 'Text', 20, 15, 330, 15, 3, '${_welcome}')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('InstallDlg', 'What', 'Text', 20, 33, 330, 15, 3, '${_what}')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('InstallDlg', 'Where', 'Text', 20, 51, 330, 15, 3, '${_where}')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('InstallDlg', 'Folder', 'Text', 30, 69, 320, 15, 3, '[INSTALLDIR]')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`, `Text`, `Control_Next`) VALUES ('InstallDlg', 'AutoStart', 'CheckBox', 20, 95, 330, 17, 3, 'AUTOSTART', '${_autostart}', 'Install')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('InstallDlg', 'Install', 'PushButton', 200, 138, 80, 20, 3, '${_install}', 'Cancel')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('InstallDlg', 'Cancel', 'PushButton', 290, 138, 60, 20, 3, '${_cancel}', 'AutoStart')"
    "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('InstallDlg', 'Install', '[AUTOSTART]', '0', 'NOT AUTOSTART', 1)"
    "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('InstallDlg', 'Install', 'EndDialog', 'Return', '1', 2)"
    "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('InstallDlg', 'Cancel', 'EndDialog', 'Exit', '1', 1)")

# One message and a close button: done (-1), cancelled (-2), failed (-3).
foreach(_end "FinishedDlg;-1;${_finished}" "UserExitDlg;-2;${_user_exit}"
             "FatalErrorDlg;-3;${_fatal_error}")
  list(GET _end 0 _dialog)
  list(GET _end 1 _sequence)
  list(GET _end 2 _message)
  list(APPEND _ui_queries
    "INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('${_dialog}', 50, 50, 370, 120, 3, '${_title}', 'Close', 'Close', 'Close')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('${_dialog}', 'Message', 'Text', 20, 20, 330, 40, 3, '${_message}')"
    "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('${_dialog}', 'Close', 'PushButton', 270, 88, 80, 20, 3, '${_close}')"
    "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('${_dialog}', 'Close', 'EndDialog', 'Return', '1', 1)"
    "INSERT INTO `InstallUISequence` (`Action`, `Sequence`) VALUES ('${_dialog}', ${_sequence})")
endforeach()

# Files in use (a running Tallowin during an upgrade or removal with this window): Windows
# Installer lists the programs in FileInUseProcess and, on 終了して続行, has the Restart Manager
# end them (Tallowin answers its end-of-session messages by ending). Silent installs end them
# without asking.
list(APPEND _ui_queries
  "CREATE TABLE `ListBox` (`Property` CHAR(72) NOT NULL, `Order` INT NOT NULL, `Value` CHAR(64) NOT NULL, `Text` CHAR(64) LOCALIZABLE PRIMARY KEY `Property`, `Order`)"
  # Visible, modal, can be minimised, keeps the progress behind it.
  "INSERT INTO `Dialog` (`Dialog`, `HCentering`, `VCentering`, `Width`, `Height`, `Attributes`, `Title`, `Control_First`, `Control_Default`, `Control_Cancel`) VALUES ('MsiRMFilesInUse', 50, 50, 370, 170, 23, '${_title}', 'CloseAndContinue', 'CloseAndContinue', 'Cancel')"
  "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`) VALUES ('MsiRMFilesInUse', 'Message', 'Text', 20, 15, 330, 15, 3, '${_in_use}')"
  "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Property`) VALUES ('MsiRMFilesInUse', 'List', 'ListBox', 20, 35, 330, 90, 7, 'FileInUseProcess')"
  "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MsiRMFilesInUse', 'CloseAndContinue', 'PushButton', 190, 138, 90, 20, 3, '${_close_and_continue}', 'Cancel')"
  "INSERT INTO `Control` (`Dialog_`, `Control`, `Type`, `X`, `Y`, `Width`, `Height`, `Attributes`, `Text`, `Control_Next`) VALUES ('MsiRMFilesInUse', 'Cancel', 'PushButton', 290, 138, 60, 20, 3, '${_cancel}', 'CloseAndContinue')"
  "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MsiRMFilesInUse', 'CloseAndContinue', 'EndDialog', 'Return', '1', 1)"
  "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MsiRMFilesInUse', 'CloseAndContinue', 'RMShutdownAndRestart', '0', '1', 2)"
  "INSERT INTO `ControlEvent` (`Dialog_`, `Control_`, `Event`, `Argument`, `Condition`, `Ordering`) VALUES ('MsiRMFilesInUse', 'Cancel', 'EndDialog', 'Exit', '1', 1)")

list(APPEND _ui_queries
  # The previous version's Run value is known by then (AppSearch comes first).
  "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('CheckAutoStartAsBefore', 51, 'AUTOSTART', '1')"
  "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('CheckAutoStartAsBefore', 'NOT AUTOSTART AND ((NOT ALLUSERS AND TALLOWIN_RAN_AT_SIGN_IN) OR (ALLUSERS = 1 AND TALLOWIN_RAN_AT_SIGN_IN_FOR_ALL))', 1210)"
  # Only a first installation asks; an installed version's maintenance shows nothing.
  "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('InstallDlg', 'NOT Installed', 1250)")
