/*
 * Gathers the outcome of each sensor read and renders it all as one metrics text on request.
 * reading() and availability() update the sensor's entry under the mutex, and exposition() formats
 * the entries under the same mutex. sensors_ and labels_ run parallel to the rig's sensor list, so
 * a sensor's index picks its figures and its labels alike.
 */
#include "metrics.h"

#include <QLocale>

#include "ht7250.h"

namespace publish {

namespace {

// The causes a read can fail by, each a series from the start so that
// rate() sees the first failure.
const cli::Outcome::Kind Causes[] = {cli::Outcome::NoAnswer,     cli::Outcome::ShortReply, cli::Outcome::BadCrc,
                                     cli::Outcome::NoSoundFrame, cli::Outcome::Exception,  cli::Outcome::PortLost};

// Works byte by byte on the UTF-8 form. That cannot split a character, because the bytes of a
// multi-byte one are all above the ASCII range and never equal a backslash, quote or newline.
QByteArray escaped(const QString &value)
{
    QByteArray out;
    for (const char c : value.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// The shortest digits that read back as the same double, so 0.1 is written as 0.1 without a tail
// of rounding digits.
QByteArray number(double v) { return QByteArray::number(v, 'g', QLocale::FloatingPointShortest); }

// A percentage register as a ratio of 1, in one division of its value, so
// that 55.30 gives 0.553 and not 0.5529999.
QByteArray ratio(const cli::Reading &r, ht7250::Field row)
{
    return number(double(r.values[std::size_t(row)]) / double(ht7250::Registers[row].scale * 100));
}

void family(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

} // namespace

// The labels are built once here and reused for every scrape. The rig is kept by reference and
// must outlive this object.
Metrics::Metrics(const Rig &rig, QString node) : rig_(rig), node_(std::move(node))
{
    for (const Sensor &s : rig.sensors) {
        PerSensor p;
        p.failures = QList<long long>(qsizetype(std::size(Causes)), 0);
        sensors_.append(p);
        labels_.append("node=\"" + escaped(node_) + "\",port=\"" + escaped(rig.ports[s.port].port.name) +
                       "\",station=\"" + QByteArray::number(s.station) + '"');
    }
}

void Metrics::reading(const StationRead &read)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    PerSensor &p = sensors_[read.sensor];
    ++p.reads;
    // A failed read clears up but leaves last and answered alone, so the earlier values stay on
    // show until availability() takes the sensor offline.
    p.up = read.ok();
    if (read.ok()) {
        p.answered = true;
        p.last = read.reading;
        // Whole milliseconds turned into seconds with a fraction: 1500 ms gives 1.5.
        p.lastSoundRead = double(std::chrono::duration_cast<std::chrono::milliseconds>(read.time.time_since_epoch()).count()) / 1000;
    } else {
        // A failure whose kind is not among Causes adds to reads only and appears under no cause.
        for (qsizetype c = 0; c < p.failures.size(); ++c)
            if (Causes[c] == read.kind)
                ++p.failures[c];
    }
    // Finds the first bucket whose bound is not below the duration. 0.03 s passes 0.005, 0.01 and
    // 0.025 and lands in the 0.05 bucket; exactly 0.05 s lands there too, as the le label demands.
    // 3 s lies above the last bound and goes into no bucket, but it is still counted in reads.
    std::size_t b = 0;
    while (b < Buckets.size() && read.seconds > Buckets[b])
        ++b;
    if (b < Buckets.size())
        ++p.buckets[b];
    p.durationSum += read.seconds;
}

void Metrics::availability(int sensor, bool online)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    sensors_[sensor].online = online;
}

std::string Metrics::exposition() const
{
    // Held for the whole text, so that the counters, buckets and sums of one scrape belong to the
    // same moment.
    const std::lock_guard<std::mutex> lock(mutex_);
    QByteArray out;
    out.reserve(4096 + 2048 * sensors_.size());
    // Writes one gauge family, with the given function turning a sensor's last reading into its
    // number. The HELP and TYPE lines come out even when no sensor qualifies.
    auto values = [&](const char *name, const char *help, auto value) {
        family(out, name, "gauge", help);
        for (qsizetype i = 0; i < sensors_.size(); ++i)
            if (sensors_[i].online && sensors_[i].answered)
                out += QByteArray(name) + '{' + labels_[i] + "} " + value(sensors_[i].last) + '\n';
    };
    // The companion's decoding (sign rules, 0xFFFF); humidity and its offset
    // as a ratio of 1.
    values("ht7250_temperature_celsius", "Temperature the sensor reads, its offset included.",
           [](const cli::Reading &r) { return r.text(ht7250::Temperature).toUtf8(); });
    values("ht7250_humidity_ratio", "Relative humidity the sensor reads, its offset included (0 to 1).",
           [](const cli::Reading &r) { return ratio(r, ht7250::Humidity); });
    values("ht7250_temperature_offset_celsius", "The sensor's temperature calibration offset.",
           [](const cli::Reading &r) { return r.text(ht7250::TempOffset).toUtf8(); });
    values("ht7250_humidity_offset_ratio", "The sensor's humidity calibration offset (a ratio of 1).",
           [](const cli::Reading &r) { return ratio(r, ht7250::HumOffset); });

    family(out, "ht7250_up", "gauge", "1 when the sensor's last read was answered, else 0.");
    // Not filtered by online or answered: a sensor that is silent from the start still shows 0
    // here.
    for (qsizetype i = 0; i < sensors_.size(); ++i)
        out += "ht7250_up{" + labels_[i] + "} " + (sensors_[i].up ? "1" : "0") + '\n';

    family(out, "ht7250_reads_total", "counter", "Reads sent to the sensor, answered or not.");
    for (qsizetype i = 0; i < sensors_.size(); ++i)
        out += "ht7250_reads_total{" + labels_[i] + "} " + QByteArray::number(sensors_[i].reads) + '\n';

    family(out, "ht7250_read_failures_total", "counter", "Reads that brought no sound answer, by cause.");
    for (qsizetype i = 0; i < sensors_.size(); ++i)
        for (qsizetype c = 0; c < sensors_[i].failures.size(); ++c)
            out += "ht7250_read_failures_total{" + labels_[i] + ",cause=\"" + causeLabel(Causes[c]) + "\"} " +
                   QByteArray::number(sensors_[i].failures[c]) + '\n';

    family(out, "ht7250_last_read_timestamp_seconds", "gauge", "When the sensor's last sound read was sent (Unix time).");
    // Unlike the values above, this one stays while the sensor is offline, so the age of its last
    // sound read can still be told.
    for (qsizetype i = 0; i < sensors_.size(); ++i)
        if (sensors_[i].answered)
            out += "ht7250_last_read_timestamp_seconds{" + labels_[i] + "} " + number(sensors_[i].lastSoundRead) + '\n';

    family(out, "ht7250_read_duration_seconds", "histogram", "From a read's request to its reply or the end of its wait.");
    for (qsizetype i = 0; i < sensors_.size(); ++i) {
        const PerSensor &p = sensors_[i];
        // The stored buckets count each read once, while the format wants every bucket to include
        // the smaller ones: stored counts of 2, 0 and 3 are written as 2, 2 and 5.
        long long cumulative = 0;
        for (std::size_t b = 0; b < Buckets.size(); ++b) {
            cumulative += p.buckets[b];
            out += "ht7250_read_duration_seconds_bucket{" + labels_[i] + ",le=\"" + number(Buckets[b]) + "\"} " +
                   QByteArray::number(cumulative) + '\n';
        }
        // Taken from reads and not from the running sum, which lacks the reads slower than the
        // last bound. It thereby equals the count line below.
        out += "ht7250_read_duration_seconds_bucket{" + labels_[i] + ",le=\"+Inf\"} " + QByteArray::number(p.reads) + '\n';
        out += "ht7250_read_duration_seconds_sum{" + labels_[i] + "} " + number(p.durationSum) + '\n';
        out += "ht7250_read_duration_seconds_count{" + labels_[i] + "} " + QByteArray::number(p.reads) + '\n';
    }
    return out.toStdString();
}

} // namespace publish
