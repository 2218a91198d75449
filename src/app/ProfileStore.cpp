#include "app/ProfileStore.h"

namespace tarnwick {

namespace {

QString KeyOf(const QString& section, const QString& entry) {
    return section + '/' + entry;
}

}  // namespace

ProfileStore::ProfileStore(const QString& applicationName)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, kCompanyKey, applicationName) {}

QString ProfileStore::GetProfileString(const QString& section, const QString& entry,
                                       const QString& fallback) {
    const QVariant value = m_settings.value(KeyOf(section, entry));
    if (!value.isValid() || !value.canConvert<QString>()) return fallback;
    return value.toString();
}

void ProfileStore::WriteProfileString(const QString& section, const QString& entry,
                                      const QString& value) {
    Write(KeyOf(section, entry), value);
}

QByteArray ProfileStore::GetProfileBinary(const QString& section, const QString& entry) {
    const QVariant value = m_settings.value(KeyOf(section, entry));
    if (value.typeId() != QMetaType::QByteArray) return {};
    return value.toByteArray();
}

void ProfileStore::WriteProfileBinary(const QString& section, const QString& entry,
                                      const QByteArray& value) {
    Write(KeyOf(section, entry), value);
}

// Qt writes the file anew at every sync, after flushing a lock file and the file itself to the
// disk: some 10 to 30 ms each on a busy disk, three times as the main window closes. A value the
// file already holds is not written again.
void ProfileStore::Write(const QString& key, const QVariant& value) {
    const QVariant stored = m_settings.value(key);
    if (stored.typeId() == value.typeId() && stored == value) return;
    m_settings.setValue(key, value);
    m_settings.sync();
}

bool ReadCheckBoxSetting(ProfileStore& store, const QString& entry) {
    const QString value = store.GetProfileString(kSettingsSection, entry);
    return value.isEmpty() || value == QStringLiteral("TRUE");
}

void WriteCheckBoxSetting(ProfileStore& store, const QString& entry, bool checked) {
    store.WriteProfileString(kSettingsSection, entry,
                             checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

}  // namespace tarnwick
