// The settings file "_Tervast.ini" (section "作業環境") and the three
// settings controls of the main window.
#pragma once

#include <string>

inline constexpr const wchar_t* SettingsSection = L"作業環境";
inline constexpr const wchar_t* KeySedaiFunction = L"世代管理機能を有効にする";
inline constexpr const wchar_t* KeyBkupDirName = L"バックアップ先フォルダ名";
inline constexpr const wchar_t* KeySedaiFunctionCount = L"世代管理機能カウント数";

// Sets ckSedaiFunction, editBkupDirName, editSedaiFunctionCount of
// frmAutoUpdateKorvane from the file; missing file, section or key: defaults.
void LoadSettings(const std::wstring& FileName);
// Writes the three controls' values; raises EIniFileException
// "%s に書き込めません" at the first value that cannot be written.
void SaveSettings(const std::wstring& FileName);
