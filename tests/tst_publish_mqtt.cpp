// ht7250 publish to a real mosquitto, with ht7250-sim behind the ports:
// what reaches the broker, what it keeps, the last will, and what happens
// when the broker goes away, comes late or asks for a password.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "needs.h"
#include "publish_run.h"
#include "sim_process.h"

namespace {

// Wants milliseconds and a numeric offset such as +02:00; a time that ends in Z or has no offset
// does not match.
const QRegularExpression IsoTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));

QJsonObject json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QStringList mqttArgs(const Broker &broker, const QString &sensor, const QStringList &more = {})
{
    // The fixed node rig1 lets the tests write topics out: the status is ht7250/rig1/status, and
    // station 1 on com1 has its topics under ht7250/rig1/com1-1.
    return QStringList{"--sensor", sensor, "--interval", "100", "--mqtt", broker.address(), "--node-id", "rig1"} + more;
}

} // namespace

// Each test has a broker of its own, so retained messages do not carry over from one to the next.
// Subscriber collects messages while the publisher runs, broker.retained() asks what the broker
// has kept, and broker.log() shows the connection from the other side. The publisher's stderr goes
// into many of the failure messages, since a connection that fails is reported there.
class TstPublishMqtt : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // mosquitto is looked for in /usr/sbin too, which is often not in an ordinary user's PATH.
        if (QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {"/usr/sbin", "/usr/bin"}).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub")).isEmpty())
            HT_MISSING("mosquitto and mosquitto-clients are not installed");
    }

    // The configs, the availability and the status stay with the broker;
    // each state carries the simulator's registers as the companion reads them.
    void discoveryAndState()
    {
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        // Station n reads 21.50 + 0.5 n ℃ and 40 + n %Rh, less 0.01: its
        // humidity offset is 0xFFFF, which reads as 0.00.
        QVERIFY2(sim.start({"--stations", "1-3", "--step", "0.5,1", "--temp", "21.5", "--humidity", "40", "--reg", "3=65535"}),
                 qPrintable(sim.errorString()));
        Subscriber sub(broker);
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1-3"));
        const QString name = QFileInfo(sim.linkPath()).fileName(); // com1
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(sub.waitForCount(QStringLiteral("ht7250/rig1/%1-%2/state").arg(name).arg(n), 3, 10000), qPrintable(pub.err()));

        for (int n = 1; n <= 3; ++n) {
            const QStringList states = sub.payloads(QStringLiteral("ht7250/rig1/%1-%2/state").arg(name).arg(n));
            const QJsonObject s = json(states.last());
            // keys() is sorted, hence the alphabetical list; comparing it whole makes an added or
            // a dropped key fail.
            QCOMPARE(s.keys(), (QStringList{"baud_rate", "hum_offset", "humidity", "temp_offset", "temperature", "time"}));
            QVERIFY2(IsoTime.match(s.value("time").toString()).hasMatch(), qPrintable(states.last()));
            QCOMPARE(s.value("temperature").toDouble(), 21.5 + 0.5 * (n - 1));
            // Station 1 gives 39.99, station 3 gives 39.99 + 2 = 41.99. QCOMPARE on doubles allows
            // for rounding; the text check below does not and would catch a 41.990000000000002.
            QCOMPARE(s.value("humidity").toDouble(), 39.99 + (n - 1));
            QCOMPARE(s.value("temp_offset").toDouble(), 0.0);
            QCOMPARE(s.value("hum_offset").toDouble(), 0.0);
            QCOMPARE(s.value("baud_rate").toInt(), 9600);
            // As the companion prints it: two decimals.
            QVERIFY2(states.last().contains(QStringLiteral("\"humidity\":%1.99").arg(39 + n - 1)), qPrintable(states.last()));
        }
        // States are not retained; the rest is.
        for (const QString &line : sub.lines())
            if (line.contains(QLatin1String("/state ")))
                QVERIFY2(line.startsWith(QLatin1String("0 ")), qPrintable(line));
        const QMap<QString, QString> kept = broker.retained();
        QCOMPARE(kept.value("ht7250/rig1/status"), QStringLiteral("online"));
        int configs = 0;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!it.key().startsWith(QLatin1String("homeassistant/sensor/")))
                continue;
            ++configs;
            const QJsonObject c = json(it.value());
            // Home Assistant knows an entity by its unique_id, so two configs must not share one.
            // As the id is part of the topic, the 12 different topics counted below also mean 12
            // different ids.
            QCOMPARE(it.key(), "homeassistant/sensor/" + c.value("unique_id").toString() + "/config");
            QVERIFY(c.value("state_topic").toString().startsWith("ht7250/rig1/" + name + "-"));
        }
        QCOMPARE(configs, 3 * 4);
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(kept.value(QStringLiteral("ht7250/rig1/%1-%2/availability").arg(name).arg(n)), QStringLiteral("online"));
        // Only Home Assistant's status is subscribed to: nothing to command.
        QCOMPARE(pub.stop(), 0);
        // Only clients whose id begins with ht7250- are asked about, which leaves out the test's
        // own subscriber.
        QCOMPARE(broker.subscriptions("ht7250-"), QStringList{"homeassistant/status"});
    }

    void silentStationGoesOffline()
    {
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        // Station 2 answers at first and falls silent later, so its availability has to go online
        // and then offline while 1 and 3 carry on.
        QVERIFY2(sim.start({"--stations", "1-3", "--silent-station", "2@3"}), qPrintable(sim.errorString()));
        Subscriber sub(broker);
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1-3"));
        const QString base = "ht7250/rig1/" + QFileInfo(sim.linkPath()).fileName();
        QVERIFY2(sub.waitFor(base + "-2/availability", "online", 10000), qPrintable(pub.err()));
        QVERIFY2(sub.waitFor(base + "-2/availability", "offline", 10000), qPrintable(pub.err()));
        // An offline from before the first read may already be among the payloads; this line names
        // three misses in a row and so belongs to the real loss.
        QVERIFY(pub.waitForErr("com1-2 offline: no answer 3 times in a row", 5000));
        // Its neighbours stay online and go on being read.
        const int before = sub.payloads(base + "-3/state").size();
        QVERIFY(sub.waitForCount(base + "-3/state", before + 3, 5000));
        QVERIFY(sub.waitForCount(base + "-1/state", before + 3, 5000));
        const QMap<QString, QString> kept = broker.retained("ht7250/#");
        QCOMPARE(kept.value(base + "-1/availability"), QStringLiteral("online"));
        QCOMPARE(kept.value(base + "-2/availability"), QStringLiteral("offline"));
        QCOMPARE(kept.value(base + "-3/availability"), QStringLiteral("online"));
        // Offline before its first read when the broker came first, then
        // online, then offline once.
        QStringList seen = sub.payloads(base + "-2/availability");
        // first() needs a list that is not empty, which the waits above have made sure of. After
        // the early offline is taken off, the rest must match exactly, so a station that flapped
        // between the two would fail.
        if (seen.first() == "offline")
            seen.removeFirst();
        QCOMPARE(seen, (QStringList{"online", "offline"}));
        QCOMPARE(pub.stop(), 0);
    }

    // A killed gateway is seen as gone through the broker's last will; a
    // stopped one says so itself, at once, and exits 0.
    void lastWillAndCleanStop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("kill -9: the last will") << int(SIGKILL);
        QTest::newRow("SIGTERM: offline, then exit 0") << int(SIGTERM);
        QTest::newRow("Ctrl-C: the same") << int(SIGINT);
    }
    void lastWillAndCleanStop()
    {
        QFETCH(int, signal);
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        // A station that never answers at 2400: a read's wait is 196 ms.
        QVERIFY2(sim.start({"--baud", "2400"}), qPrintable(sim.errorString()));
        Subscriber sub(broker, "ht7250/rig1/status");
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + "@2400:1-2"));
        QVERIFY2(sub.waitFor("ht7250/rig1/status", "online", 10000), qPrintable(pub.err()));
        QTest::qWait(300);
        QElapsedTimer took;
        took.start();
        const int code = pub.stop(signal);
        if (signal == SIGKILL) {
            // stop() gives -1 for a killed process. No handler can run on SIGKILL: the kernel
            // closes the socket, and the broker, having had no DISCONNECT, sends the will.
            QCOMPARE(code, -1);
        } else {
            QCOMPARE(code, 0);
            QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        }
        QVERIFY(sub.waitFor("ht7250/rig1/status", "offline", 5000));
        // The retained copy counts as well: a subscriber that comes later must find offline, not
        // the online from the start.
        QCOMPARE(broker.retained("ht7250/rig1/status").value("ht7250/rig1/status"), QStringLiteral("offline"));
        // A DISCONNECT makes the broker drop the will, so with one in its log the offline seen
        // above was published by the program itself.
        if (signal != SIGKILL) // our own offline, not the will
            QVERIFY2(broker.log().contains("Received DISCONNECT from ht7250-rig1"), qPrintable(broker.log()));
    }

    // The broker goes away and comes back: polling goes on meanwhile,
    // stderr says so once each way, and the status, the availability and
    // the configs are there again on the fresh broker.
    void brokerRestart()
    {
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        QVERIFY2(sim.start({"--stations", "1-2"}), qPrintable(sim.errorString()));
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1-2", {"--metrics", "0"}));
        const int port = metricsPort(pub);
        QVERIFY(port != 0);
        // One status, four configs for each of two stations, and two availabilities: 1 + 2 * 4 + 2
        // = 11. Retained states would push the count past that, so the equality also shows that
        // none are kept.
        QVERIFY2(waitUntil([&] { return broker.retained().size() == 1 + 2 * 4 + 2; }, 10000), qPrintable(pub.err()));
        broker.stop();
        QVERIFY(pub.waitForErr("MQTT broker " + broker.address() + ": ", 5000));
        const auto reads = [&] {
            QProcess curl;
            curl.start("curl", {"-s", QStringLiteral("http://127.0.0.1:%1/metrics").arg(port)});
            curl.waitForFinished(5000);
            const QRegularExpression total("ht7250_reads_total\\{[^}]*station=\"1\"\\} (\\d+)");
            return total.match(QString::fromUtf8(curl.readAllStandardOutput())).captured(1).toInt();
        };
        const int during = reads();
        QTest::qWait(1500);
        // 1500 ms at 100 ms a round is about 15 reads; asking for 10 leaves room for a slow
        // machine.
        QVERIFY2(reads() >= during + 10, "polling stopped while the broker was away");
        QVERIFY(broker.start());
        // The same 11 as before: on a fresh broker they can only be there if the program has sent
        // all of them anew. The 20 s leave room for the pauses between its tries.
        QVERIFY2(waitUntil([&] { return broker.retained().size() == 1 + 2 * 4 + 2; }, 20000), qPrintable(pub.err()));
        QVERIFY(pub.waitForErr("MQTT broker " + broker.address() + " connected", 5000));
        QCOMPARE(pub.stop(), 0);
        QCOMPARE(pub.err().count("polling goes on"), 1);
        // The first connection is not announced, only the return, hence one.
        QCOMPARE(pub.err().count(" connected"), 1);
    }

    // A broker that is not there yet: polling starts anyway, the broker is
    // tried until it is there.
    void brokerLateAtStart()
    {
        Broker broker;
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Background pub;
        // Has to come before mqttArgs(), which puts the broker's address on the command line while
        // nothing listens there yet.
        broker.reservePort();
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1"));
        QVERIFY2(pub.waitForErr("polling goes on", 8000), qPrintable(pub.err()));
        QVERIFY(broker.start());
        QVERIFY2(waitUntil([&] { return broker.retained().value("ht7250/rig1/status") == "online"; }, 20000), qPrintable(pub.err()));
        QCOMPARE(pub.stop(), 0);
    }

    // Home Assistant started again: it finds the configs the broker lost.
    void homeAssistantOnline()
    {
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1"));
        const QString config = "homeassistant/sensor/ht7250_rig1_com1-1_temperature/config";
        QVERIFY2(waitUntil([&] { return broker.retained().contains(config); }, 10000), qPrintable(pub.err()));
        // An empty retained payload makes a broker delete what it keeps for that topic, which
        // plays a broker that has lost the config. The next line makes sure it is gone; otherwise
        // the wait at the end would prove nothing.
        QVERIFY(broker.publish(config, {}, true));
        QVERIFY(!broker.retained().contains(config));
        // Sent unretained, as a live message: its arrival is what must set off the configs again.
        QVERIFY(broker.publish("homeassistant/status", "online", false));
        QVERIFY(waitUntil([&] { return broker.retained().contains(config); }, 5000));
        QCOMPARE(pub.stop(), 0);
    }

    void noDiscovery()
    {
        Broker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Subscriber sub(broker);
        Background pub;
        startPublish(pub, mqttArgs(broker, sim.linkPath() + ":1", {"--no-discovery", "--topic-prefix", "lab/ht"}));
        QVERIFY2(sub.waitForCount("lab/ht/rig1/com1-1/state", 2, 10000), qPrintable(pub.err()));
        QCOMPARE(pub.stop(), 0);
        for (const QString &line : sub.lines())
            QVERIFY2(!line.contains("homeassistant"), qPrintable(line));
        // A broker lets an id be connected once and throws out the older holder, so publishers
        // that share a broker need different ids. Here the id goes on past the node's name.
        QVERIFY2(broker.log().contains("as ht7250-rig1-"), qPrintable(broker.log()));
        // Without discovery there are no configs to send again, so Home Assistant's status is not
        // followed either.
        QCOMPARE(broker.subscriptions("ht7250-"), QStringList{});
    }

    // The password from the environment or a file, never seen again.
    void password_data()
    {
        QTest::addColumn<QString>("how");     // env, file
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("from the environment") << "env" << "s3cret pa$$" << true;
        QTest::newRow("from a file") << "file" << "s3cret pa$$" << true;
        QTest::newRow("a wrong one") << "env" << "guess-1234" << false;
    }
    void password()
    {
        QFETCH(QString, how);
        QFETCH(QString, password);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString passwords = dir.filePath("passwd");
        QCOMPARE(QProcess::execute("mosquitto_passwd", {"-c", "-b", passwords, "lab", "s3cret pa$$"}), 0);
        Broker broker({"allow_anonymous false", "password_file " + passwords});
        QVERIFY(broker.start());
        // retained() has to log in like any other client, as this broker takes nobody without a
        // password.
        broker.setClientArgs({"-u", "lab", "-P", "s3cret pa$$"});
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args = mqttArgs(broker, sim.linkPath() + ":1", {"--mqtt-user", "lab"});
        if (how == "env") {
            env.insert("HT7250_MQTT_PASSWORD", password);
        } else {
            QFile f(dir.filePath("password"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The line break is what an editor or echo leaves at the end; the login works only if
            // it is not taken as part of the password.
            f.write(password.toUtf8() + "\n");
            f.close();
            args << "--mqtt-password-file" << f.fileName();
        }
        Background pub;
        startPublish(pub, args, env);
        if (taken) {
            QVERIFY2(waitUntil([&] { return broker.retained().value("ht7250/rig1/status") == "online"; }, 10000),
                     qPrintable(pub.err()));
        } else {
            QVERIFY2(pub.waitForErr("the broker refused the connection", 10000), qPrintable(pub.err()));
            QTest::qWait(2500); // a retry or two, said once
            QCOMPARE(pub.err().count("refused"), 1);
        }
        // Read while the publisher still runs, as its /proc entry goes away with it. Process
        // listings show this command line to others on the machine, so the password must not be in
        // it.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pub.pid()));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        QVERIFY(!cmdline.readAll().contains(password.toUtf8()));
        QCOMPARE(pub.stop(), 0);
        QVERIFY(!pub.err().contains(password));
        QVERIFY(!pub.out().contains(password));
    }

    // TLS, the broker's certificate checked against the CA given.
    void tls()
    {
        QTemporaryDir dir;
        auto run = [&](const QStringList &args) {
            QProcess openssl; // its progress dots would bury the test's output
            openssl.start("openssl", args);
            openssl.waitForFinished(60000);
            // -1 stands for a crash or a timeout and cannot be mistaken for an exit code of
            // openssl's own.
            return openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
        };
        const QString ca = dir.filePath("ca.pem"), caKey = dir.filePath("ca.key"), key = dir.filePath("broker.key"),
                      csr = dir.filePath("broker.csr"), cert = dir.filePath("broker.pem");
        QCOMPARE(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", ca, "-days", "2",
                      "-subj", "/CN=test CA"}), 0);
        QCOMPARE(run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=localhost"}), 0);
        QFile ext(dir.filePath("ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        // Clients look for the host's name in subjectAltName, and many no longer fall back to the
        // CN. The signing step takes the extension from this file, so it has to be closed, and
        // thereby written out, before openssl reads it.
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        QCOMPARE(run({"x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-out", cert, "-days", "2",
                      "-extfile", ext.fileName()}), 0);
        Broker broker({"cafile " + ca, "certfile " + cert, "keyfile " + key});
        QVERIFY(broker.start());
        broker.setClientArgs({"-h", "localhost", "--cafile", ca});
        SimProcess sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        Background pub;
        // Written out instead of using mqttArgs(), so that the broker is addressed as localhost, a
        // name its certificate holds.
        startPublish(pub, QStringList{"--sensor", sim.linkPath() + ":1", "--mqtt", "localhost:" + QString::number(broker.port()),
                                      "--node-id", "rig1", "--mqtt-cafile", ca});
        QVERIFY2(waitUntil([&] { return broker.retained().value("ht7250/rig1/status") == "online"; }, 10000),
                 qPrintable(pub.err()));
        QCOMPARE(pub.stop(), 0);
        // Another CA does not vouch for this broker: nothing goes.
        Background other;
        // rig2 has a status topic of its own, because rig1's is still retained from the first run
        // and would hide whether this one got through.
        startPublish(other, QStringList{"--sensor", sim.linkPath() + ":1", "--mqtt", "localhost:" + QString::number(broker.port()),
                                        "--node-id", "rig2", "--mqtt-cafile", "/etc/ssl/certs/ca-certificates.crt"});
        QVERIFY2(other.waitForErr("polling goes on", 10000), qPrintable(other.err()));
        QVERIFY(broker.retained().contains("ht7250/rig1/status")); // the check below can see
        QVERIFY(!broker.retained().contains("ht7250/rig2/status"));
        QElapsedTimer took;
        took.start();
        // A run that never got through to its broker must still end with 0 when told to stop.
        const int code = other.stop();
        QVERIFY2(code == 0, qPrintable(QStringLiteral("%1 after %2 ms: %3").arg(other.ending()).arg(took.elapsed()).arg(other.err())));
    }
};

QTEST_GUILESS_MAIN(TstPublishMqtt)
#include "tst_publish_mqtt.moc"
