/*
 * Moves the three settings between the ini file and the main window's controls, so
 * frmAutoUpdateKorvane must already exist when either function is called.
 */
#include "env.h"

#include "IniFiles.h"
#include "Unit1.h"

void LoadSettings(const std::wstring& FileName) {
    TIniFile ini(FileName);
    // The defaults are generations on, folder "korvane_bkup" and count "3", the same values the
    // update run falls back to.
    frmAutoUpdateKorvane->ckSedaiFunction->SetChecked(ini.ReadBool(SettingsSection, KeySedaiFunction, true));
    frmAutoUpdateKorvane->editBkupDirName->SetText(ini.ReadString(SettingsSection, KeyBkupDirName, L"korvane_bkup"));
    frmAutoUpdateKorvane->editSedaiFunctionCount->SetText(ini.ReadString(SettingsSection, KeySedaiFunctionCount, L"3"));
}

void SaveSettings(const std::wstring& FileName) {
    TIniFile ini(FileName);
    ini.WriteBool(SettingsSection, KeySedaiFunction, frmAutoUpdateKorvane->ckSedaiFunction->Checked());
    ini.WriteString(SettingsSection, KeyBkupDirName, frmAutoUpdateKorvane->editBkupDirName->Text());
    ini.WriteString(SettingsSection, KeySedaiFunctionCount, frmAutoUpdateKorvane->editSedaiFunctionCount->Text());
}
