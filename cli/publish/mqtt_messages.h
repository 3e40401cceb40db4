#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "rig.h"
#include "station_read.h"

namespace publish {

struct MqttMessage {
    QString topic;
    QByteArray payload;
    int qos = 1;
    bool retain = true;
};

// The topics of a rig PC and its sensors:
//   <prefix>/<node>/status                  online, or offline as the last will
//   <prefix>/<node>/<sensor>/state          a JSON object a sound read
//   <prefix>/<node>/<sensor>/availability   online or offline
// and Home Assistant's discovery under <discoveryPrefix>.
struct MqttNames {
    QString prefix = QStringLiteral("ht7250");
    QString node;
    QString discoveryPrefix = QStringLiteral("homeassistant");
    bool discovery = true;

    QString status() const;
    QString state(const Sensor &sensor) const;
    QString availability(const Sensor &sensor) const;
    // Where Home Assistant says it has started: the configs go again then.
    QString homeAssistantStatus() const;
};

// Why a prefix or a node cannot stand in a topic, or empty.
QString topicPartProblem(const QString &part, bool oneLevel);

MqttMessage statusMessage(const MqttNames &names, bool online);
MqttMessage availabilityMessage(const MqttNames &names, const Sensor &sensor, bool online);
// {"time":"2026-05-04T14:03:22.123+02:00","temperature":25.34,"humidity":55.30,
//  "temp_offset":0.00,"hum_offset":0.00,"baud_rate":9600}
MqttMessage stateMessage(const MqttNames &names, const Sensor &sensor, const QString &time, const cli::Reading &r);
// One retained config for each of temperature, humidity and the two
// offsets (these as diagnostics), each with its own unique_id.
QList<MqttMessage> discoveryMessages(const MqttNames &names, const Sensor &sensor);

// A name as Home Assistant takes it in a unique_id and a topic: letters,
// digits, '_' and '-'; anything else becomes '_'.
QString idPart(const QString &text);

} // namespace publish
