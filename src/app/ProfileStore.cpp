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
    m_settings.setValue(KeyOf(section, entry), value);
    m_settings.sync();
}

QByteArray ProfileStore::GetProfileBinary(const QString& section, const QString& entry) {
    const QVariant value = m_settings.value(KeyOf(section, entry));
    if (value.typeId() != QMetaType::QByteArray) return {};
    return value.toByteArray();
}

void ProfileStore::WriteProfileBinary(const QString& section, const QString& entry,
                                      const QByteArray& value) {
    m_settings.setValue(KeyOf(section, entry), value);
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
