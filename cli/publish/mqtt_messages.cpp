/*
 * Builds the topics and payloads of the MQTT messages, with no connection and no state of its own.
 * Topics are joined from the prefix, the node and the sensor's name, and Home Assistant's ids from
 * the same names after idPart(). discoveryMessages() makes one config per row of Quantities, and
 * its keys come from the register table that stateMessage() also takes its keys from, which is how
 * a config's template finds its value in the state's JSON.
 */
#include "mqtt_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "json_line.h"
#include "ht7250.h"

namespace publish {

namespace {

struct Quantity {
    // An index into ht7250::Registers, so renaming a register there changes the JSON key, the
    // template and the unique_id together.
    ht7250::Field row; // its key, in the state's JSON and the unique_id's end
    const char *name;  // the entity's name in Home Assistant
    // Null: the config goes without a device_class.
    const char *deviceClass;
    const char *unit;  // Home Assistant's for it
    // True: the config gets the entity_category "diagnostic".
    bool diagnostic;
    const char *key() const { return ht7250::Registers[row].name; }
};

// An offset has no device class: Home Assistant would convert it as a
// temperature (1 °C to 33.8 °F) where it is a difference.
const Quantity Quantities[] = {
    {ht7250::Temperature, "Temperature", "temperature", "°C", false},
    {ht7250::Humidity, "Humidity", "humidity", "%", false},
    {ht7250::TempOffset, "Temperature offset", nullptr, "°C", true},
    {ht7250::HumOffset, "Humidity offset", nullptr, "%", true},
};

// With the default prefix, node "rig1" and sensor "inlet": "ht7250/rig1/inlet". The names go in as
// they are, unlike in deviceId().
QString sensorBase(const MqttNames &names, const Sensor &sensor)
{
    return names.prefix + QLatin1Char('/') + names.node + QLatin1Char('/') + sensor.name;
}

// For the same names "ht7250_rig1_inlet". The result is also part of one level of the config
// topic, where a slash in a name would split it; idPart() replaces it.
QString deviceId(const MqttNames &names, const Sensor &sensor)
{
    return QStringLiteral("ht7250_%1_%2").arg(idPart(names.node), idPart(sensor.name));
}

} // namespace

QString MqttNames::status() const { return prefix + QLatin1Char('/') + node + QStringLiteral("/status"); }
QString MqttNames::state(const Sensor &sensor) const { return sensorBase(*this, sensor) + QStringLiteral("/state"); }
QString MqttNames::availability(const Sensor &sensor) const
{
    return sensorBase(*this, sensor) + QStringLiteral("/availability");
}
QString MqttNames::homeAssistantStatus() const { return discoveryPrefix + QStringLiteral("/status"); }

// The result is the end of a sentence for the caller to complete; an empty string means the part
// can be used. With oneLevel false "lab/a" passes, with true it does not.
QString topicPartProblem(const QString &part, bool oneLevel)
{
    if (part.isEmpty())
        return QStringLiteral("is empty");
    if (part.contains(QLatin1Char('+')) || part.contains(QLatin1Char('#')))
        return QStringLiteral("holds + or #, which only a subscription may");
    if (oneLevel && part.contains(QLatin1Char('/')))
        return QStringLiteral("holds a /");
    // "/lab", "lab/" and "lab//a" each have a level with nothing in it.
    if (part.startsWith(QLatin1Char('/')) || part.endsWith(QLatin1Char('/')) || part.contains(QStringLiteral("//")))
        return QStringLiteral("has an empty level");
    for (const QChar c : part)
        if (c.unicode() < 0x20)
            return QStringLiteral("holds a control character");
    return {};
}

QString idPart(const QString &text)
{
    QString out = text;
    // isLetterOrNumber() accepts letters of any script, hence the ASCII limit beside it: "Kühl 1"
    // becomes "K_hl_1". Each UTF-16 unit is replaced by itself, so the length stays the same.
    for (QChar &c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return out;
}

MqttMessage statusMessage(const MqttNames &names, bool online)
{
    // Retained, so a later subscriber learns the present status at once, and "offline" replaces
    // "online" because both go to the same topic.
    return {names.status(), online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"), 1, true};
}

MqttMessage availabilityMessage(const MqttNames &names, const Sensor &sensor, bool online)
{
    return {names.availability(sensor), online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"), 1, true};
}

MqttMessage stateMessage(const MqttNames &names, const Sensor &sensor, const QString &time, const cli::Reading &r)
{
    cli::JsonLine json;
    json.string(QStringLiteral("time"), time);
    // i picks the name and the value alike, so the reading's order must be that of
    // ht7250::Registers.
    for (int i = 0; i < cli::ReadingRegisters; ++i)
        json.number(QLatin1String(ht7250::Registers[i].name), r.text(i));
    // A measurement a read: not kept by the broker, where it would outlive its time.
    return {names.state(sensor), json.text().toUtf8(), 0, false};
}

QList<MqttMessage> discoveryMessages(const MqttNames &names, const Sensor &sensor)
{
    // The same identifier in all the sensor's configs makes Home Assistant show the entities as
    // one device.
    const QString device = deviceId(names, sensor);
    QList<MqttMessage> messages;
    for (const Quantity &q : Quantities) {
        // For example "ht7250_rig1_inlet_temperature". Home Assistant knows the entity by this id,
        // so a change to it makes a new entity.
        const QString id = device + QLatin1Char('_') + QLatin1String(q.key());
        // With the mode "all" the entity is available only while both topics say "online": the
        // PC's status, which the last will turns off, and the sensor's own availability.
        QJsonObject config{
            {QStringLiteral("name"), QLatin1String(q.name)},
            {QStringLiteral("unique_id"), id},
            {QStringLiteral("state_topic"), names.state(sensor)},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.%1 }}").arg(QLatin1String(q.key()))},
            {QStringLiteral("unit_of_measurement"), QString::fromUtf8(q.unit)},
            {QStringLiteral("state_class"), QStringLiteral("measurement")},
            {QStringLiteral("availability"), QJsonArray{QJsonObject{{QStringLiteral("topic"), names.status()}},
                                                        QJsonObject{{QStringLiteral("topic"), names.availability(sensor)}}}},
            {QStringLiteral("availability_mode"), QStringLiteral("all")},
            {QStringLiteral("device"), QJsonObject{{QStringLiteral("identifiers"), QJsonArray{device}},
                                                   {QStringLiteral("name"), QStringLiteral("HT7250 ") + sensor.name},
                                                   {QStringLiteral("model"), QStringLiteral("HT7250")}}},
        };
        if (q.deviceClass)
            config.insert(QStringLiteral("device_class"), QLatin1String(q.deviceClass));
        if (q.diagnostic)
            config.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
        // Retained on a topic fixed by the id: Home Assistant gets the config after a restart of
        // its own, and sending it again replaces the old one.
        messages.append({names.discoveryPrefix + QStringLiteral("/sensor/") + id + QStringLiteral("/config"),
                         QJsonDocument(config).toJson(QJsonDocument::Compact), 1, true});
    }
    return messages;
}

} // namespace publish
