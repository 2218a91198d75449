#pragma once
// The per-user settings store: organisation "Tarnwick2", application = the executable's base name,
// every value in group "Tarnwick2". On Linux: $XDG_CONFIG_HOME/Tarnwick2/<app>.conf.
// A value that cannot be read counts as absent; a failed write is ignored.

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace tarnwick {

inline constexpr const char* kCompanyKey = "Tarnwick2";
inline constexpr const char* kSettingsSection = "Tarnwick2";

class ProfileStore {
public:
    // applicationName: the executable's file name without its extension.
    explicit ProfileStore(const QString& applicationName);

    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& fallback = {});
    void WriteProfileString(const QString& section, const QString& entry, const QString& value);
    QByteArray GetProfileBinary(const QString& section, const QString& entry);
    void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);

private:
    void Write(const QString& key, const QVariant& value);

    QSettings m_settings;
};

// A check-box value: absent or empty leaves it checked, "TRUE" (exactly) checks it, any other
// text ("FALSE", "true") clears it.
bool ReadCheckBoxSetting(ProfileStore& store, const QString& entry);
void WriteCheckBoxSetting(ProfileStore& store, const QString& entry, bool checked);

}  // namespace tarnwick
