/*
 * Writes one stdout line per station read, as JSON or plain text, building it in a buffer kept
 * between calls. The first write that fails sets ok_ to false, and every later read is then
 * dropped.
 */
#include "stdout_sink.h"

#include "console.h"
#include "output.h"

namespace publish {

void StdoutSink::reading(const StationRead &read)
{
    if (!ok_)
        return;
    const Sensor &sensor = rig_.sensors[read.sensor];
    const RigPort &line = rig_.ports[sensor.port];
    text_.clear();
    cli::appendLocalTimeStamp(text_, read.time);
    // The buffer holds just the time stamp here, and the JSON takes it as its time field. The
    // error key is there for an answer too, as null.
    if (json_) {
        const cli::Source from{line.port, line.rate, sensor.station};
        cli::JsonLine json = read.ok() ? cli::readingJson(from, read.reading) : cli::failedJson(from);
        json.string(QStringLiteral("sensor"), sensor.name);
        json.string(QStringLiteral("time"), QString::fromLatin1(text_.data(), qsizetype(text_.size())));
        if (read.ok())
            json.null(QStringLiteral("error"));
        else
            json.string(QStringLiteral("error"), read.cause);
        ok_ = cli::printOut(json.text());
        return;
    }
    text_ += ' ';
    cli::appendUtf8(text_, sensor.name);
    text_ += ' ';
    if (read.ok())
        cli::appendReadingText(text_, read.reading);
    else
        cli::appendUtf8(text_, read.cause);
    text_ += '\n';
    ok_ = cli::writeOut(text_);
}

} // namespace publish
