// Single instance: the lock decides who is first, requests are queued until
// the window is ready, and the handed-over path is made absolute.
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/InstanceChannel.h"

// Each test builds its channels on Program(), a path inside a fresh temporary folder, so these
// channels meet only each other; a different path gives a different channel name.
class InstanceChannelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString Program() const { return dir.path() + "/orvik"; }

    // What the first copy's window received: how many times it was brought forward, and each
    // handed-over path in order of arrival.
    struct Received {
        int activations = 0;
        QList<QByteArray> opened;
    };
    // Makes the first copy's window ready: the first callback counts activations, and the second
    // appends each path. Both write into r by reference.
    static void Ready(InstanceChannel& c, Received& r) {
        c.SetInstanceWindow([&r] { r.activations++; }, [&r](const QByteArray& p) { r.opened << p; });
    }

    // The wire form of the versions that carried the name as text only.
    static QByteArray TextRequest(quint8 flag, const QString& path) {
        // The earlier wire form is a quint8 flag and a QString, written with Qt_6_0, behind a
        // quint32 length. For "/t/páska.ptp" (12 characters) the body is 1 + 4 + 24 = 29 bytes and
        // the frame is 33 bytes.
        QByteArray body;
        {
            // The inner scope ends this stream before body's size is taken for the prefix.
            QDataStream out(&body, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << flag << path;
        }
        QByteArray frame;
        QDataStream out(&frame, QIODevice::WriteOnly);
        // The length prefix is written with the stream's default settings, so it is a big-endian
        // quint32.
        out << quint32(body.size());
        return frame + body;
    }

private slots:
    // file is the raw bytes the second start passes on, and workingDir is its current folder. A
    // relative file is joined to workingDir and cleaned, so "../x.ptp" from /home/u/work becomes
    // /home/u/x.ptp. A null or empty name opens nothing.
    void secondStartHandsOverAndEnds_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("workingDir");
        QTest::addColumn<QList<QByteArray>>("opened");
        using List = QList<QByteArray>;
        QTest::newRow("absolute") << QByteArray("/data/games/tape.ptp") << QByteArray("/tmp")
                                  << List{"/data/games/tape.ptp"};
        QTest::newRow("relative to the second start") << QByteArray("sub/game.psn") << QByteArray("/home/u/work")
                                                      << List{"/home/u/work/sub/game.psn"};
        QTest::newRow("dot dot") << QByteArray("../x.ptp") << QByteArray("/home/u/work") << List{"/home/u/x.ptp"};
        QTest::newRow("no file") << QByteArray() << QByteArray("/tmp") << List{};
        QTest::newRow("empty name") << QByteArray("") << QByteArray("/tmp") << List{};
        QTest::newRow("non-BMP characters") << QByteArray("/t/\xF0\x9F\x98\x80.ptp") << QByteArray("/tmp")
                                            << List{"/t/\xF0\x9F\x98\x80.ptp"};
        // Latin-1 and broken sequences: the bytes, not a text, reach the first copy.
        QTest::newRow("not UTF-8") << QByteArray("/t/p\xE1ska.ptp") << QByteArray("/tmp")
                                   << List{"/t/p\xE1ska.ptp"};
        // Neither the name nor the folder is valid UTF-8, and they are joined byte for byte.
        QTest::newRow("not UTF-8, relative") << QByteArray("hra\xFF\xC3.psn") << QByteArray("/home/\xE9")
                                             << List{"/home/\xE9/hra\xFF\xC3.psn"};
    }
    // CheckInstance returns false to the copy that goes on starting. It returns true to a start
    // that handed its request over.
    void secondStartHandsOverAndEnds() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, workingDir);
        QFETCH(QList<QByteArray>, opened);
        InstanceChannel first(Program());
        QVERIFY(!first.CheckInstance({}, "/"));
        QVERIFY(first.IsFirst());
        Received r;
        Ready(first, r);
        InstanceChannel second(Program());
        QVERIFY(second.CheckInstance(file, workingDir));
        QVERIFY(!second.IsFirst());
        // The request travels through the local socket, so the check waits on the event loop.
        // Every row, even one without a file, brings the window forward once.
        QTRY_COMPARE(r.activations, 1);
        QCOMPARE(r.opened, opened);
    }

    // Both requests arrive while no window callbacks are set. They are held and delivered in send
    // order once Ready runs.
    void requestsBeforeTheWindowIsReadyAreQueued() {
        InstanceChannel first(Program());
        QVERIFY(!first.CheckInstance({}, "/"));
        InstanceChannel second(Program()), third(Program());
        QVERIFY(second.CheckInstance("/a.ptp", "/"));
        QVERIFY(third.CheckInstance("/b.ptp", "/"));
        // Start-up goes on: events run, the window is not ready yet.
        QTest::qWait(200);
        Received r;
        Ready(first, r);
        QTRY_COMPARE(r.opened.size(), 2);
        QCOMPARE(r.opened, (QList<QByteArray>{"/a.ptp", "/b.ptp"}));
    }

    // removeServer deletes the first copy's socket while its lock is still held. The second start
    // must still see the lock and report that another copy exists.
    void theLockDecidesEvenBeforeTheFirstListens() {
        InstanceChannel first(Program());
        QVERIFY(!first.CheckInstance({}, "/"));
        // The first copy holds the lock but its socket is gone (as while it
        // is still starting): a second start must not become first too.
        QLocalServer::removeServer(first.Name());
        InstanceChannel second(Program());
        QVERIFY(second.CheckInstance("/x.ptp", "/", 300));
        QVERIFY(!second.IsFirst());
    }

    // The lock is released and the channel destroyed before the next start on the same path, which
    // then becomes first.
    void releasedInstanceLetsTheNextStartBeFirst() {
        {
            InstanceChannel first(Program());
            QVERIFY(!first.CheckInstance({}, "/"));
            first.ReleaseInstance();
        }
        InstanceChannel next(Program());
        QVERIFY(!next.CheckInstance({}, "/"));
        QVERIFY(next.IsFirst());
    }

    // Both channels become first because their names, taken from different program paths, differ.
    void otherProgramPathsDoNotMeet() {
        InstanceChannel a(Program());
        QVERIFY(!a.CheckInstance({}, "/"));
        InstanceChannel b(dir.path() + "/other/orvik");
        QVERIFY(!b.CheckInstance({}, "/"));
        QVERIFY(a.Name() != b.Name());
    }

    // A UTF-8 name travels in the form of the earlier versions, and their
    // requests are taken.
    void namesThatAreTextTravelAsEarlierVersionsSentThem() {
        const QString name = QString::fromUtf8("/t/p\xC3\xA1ska.ptp");
        QCOMPARE(InstanceChannel::EncodeRequest(true, name.toUtf8()), TextRequest(1, name));
        QCOMPARE(InstanceChannel::EncodeRequest(false, {}), TextRequest(0, QString()));
        QByteArray earlier = TextRequest(1, name) + TextRequest(0, QString());
        bool hasFile = false;
        QByteArray path;
        // Each DecodeRequest call takes one frame off the front of the buffer, so the second call
        // reads the second request.
        QVERIFY(InstanceChannel::DecodeRequest(earlier, hasFile, path));
        QVERIFY(hasFile);
        QCOMPARE(path, name.toUtf8());
        QVERIFY(InstanceChannel::DecodeRequest(earlier, hasFile, path));
        QVERIFY(!hasFile);
    }

    // junk declares a body of 0xFFFFFFFF bytes that it does not have, and half holds the 4-byte
    // prefix plus only 2 body bytes. Both decodes fail.
    void malformedRequestsAreDropped() {
        QByteArray junk("\xff\xff\xff\xff garbage", 13);
        bool hasFile = true;
        QByteArray path;
        QVERIFY(!InstanceChannel::DecodeRequest(junk, hasFile, path));
        QByteArray half = InstanceChannel::EncodeRequest(true, "/abc.ptp").left(6);
        QVERIFY(!InstanceChannel::DecodeRequest(half, hasFile, path));
        QByteArray whole = InstanceChannel::EncodeRequest(true, "/abc.ptp") + InstanceChannel::EncodeRequest(false, "");
        QVERIFY(InstanceChannel::DecodeRequest(whole, hasFile, path));
        QVERIFY(hasFile);
        QCOMPARE(path, QByteArray("/abc.ptp"));
        QVERIFY(InstanceChannel::DecodeRequest(whole, hasFile, path));
        QVERIFY(!hasFile);
        // Two successful decodes consumed both frames, leaving the buffer empty.
        QVERIFY(whole.isEmpty());
    }
};

// The channel needs only an event loop, not widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "InstanceChannelTest.moc"
