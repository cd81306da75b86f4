// A speech run with a damaged model file: the task ends in the error state with a text that says
// the model file is damaged, asks the speech-model question as for a missing model, and keeps the
// subtitles of the run before.
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

#include "core/userquestion.h"
#include "engines/whisper_bin_gpu_strategy.h"
#include "runtestsupport.h"
#include "whispermodel.h"

class TestDamagedSpeechModel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QList<UserQuestion> m_questions;

private slots:
    void init() { RunTest::failOnIllegalPhaseStep(); }

    void initTestCase()
    {
        // The line of a declined question ("cancel!") is expected; the core's diagnostics are off
        // by default.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvin.core.debug=true"));
        QVERIFY(m_dir.isValid());
        RunTest::useBuiltInOcrModels();
        Quorvin::setUserQuestionHandler([this](const UserQuestion &q) {
            m_questions << q;
            return false;
        });
    }
    void cleanupTestCase() { Quorvin::setUserQuestionHandler({}); }

    void damagedModel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray model = TestWhisperModel::modelBytes();
        QByteArray wrongSize = model;
        qToLittleEndian(qint32(3000), wrongSize.data() + 8);  // the audio context: 1500 in the file
        QTest::newRow("valid header, wrong size") << wrongSize;
        QTest::newRow("cut to 4 KiB") << model.left(4096);
    }
    void damagedModel()
    {
        QFETCH(QByteArray, bytes);
        const QString model = m_dir.filePath(QStringLiteral("damaged.bin"));
        {
            QFile file(model);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        freeWhisperContext();
        {
            QSettings settings = Quorvin::openSettings();
            settings.setValue(QLatin1String(WhisperSetting_model_selection_name), model);
            settings.sync();
        }
        m_questions.clear();

        auto task = std::make_unique<My_video_subORC>(QUrl::fromLocalFile(TestSupport::fixture("speech_only.m4a")));
        QVERIFY(TaskTest::waitOpened(*task));
        QCOMPARE(task->state(), int(My_video_subORC::Ready));
        QCOMPARE(task->record().engineType, int(Whisper_engine));
        My_sub_ok earlier;
        earlier.intime = 100;
        earlier.outtime = 900;
        earlier.text = QStringLiteral("from the run before");
        task->subtitles().replace({earlier});

        QSignalSpy completed(task.get(), &My_video_subORC::completedSig);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("speech model .* is damaged:")));
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        task->run_mian();
        QVERIFY(completed.wait(10000));
        QCOMPARE(task->state(), int(My_video_subORC::Error));
        QVERIFY2(task->record().info.contains(QStringLiteral("模型文件已损坏")), qPrintable(task->record().info));
        QVERIFY2(task->record().info.contains(model), qPrintable(task->record().info));
        QCOMPARE(m_questions.size(), 1);
        QCOMPARE(m_questions[0].settingsKind, int(UserQuestion::SpeechModelSettings));
        QCOMPARE(task->results().size(), 1);
        QCOMPARE(task->results()[0].text, earlier.text);
    }
};

QTEST_MAIN(TestDamagedSpeechModel)
#include "tst_damagedspeechmodel.moc"
