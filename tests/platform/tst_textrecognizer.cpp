// The Tesseract-backed text recogniser: which installed language data becomes which tag, making
// and sharing recognisers, and lines of separate words.
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "platform/textrecognizer.h"
#include "textimage.h"

#include <thread>
#include <vector>

namespace {

using TestSupport::textImage;

QStringList tagsOf(const QList<Quorvin::RecognizerLanguage> &languages)
{
    QStringList tags;
    for (const Quorvin::RecognizerLanguage &l : languages)
        tags << l.tag;
    return tags;
}

}  // namespace

class TestTextRecognizer : public QObject
{
    Q_OBJECT
private slots:
    void installedLanguages()
    {
        const QStringList tags = tagsOf(Quorvin::availableRecognizerLanguages());
        QCOMPARE(tags, (QStringList{"en-US", "ja-JP", "ko-KR", "zh-Hans-CN", "zh-Hant-TW"}));
    }

    // A data folder named by TESSDATA_PREFIX: files that are no language are left out, other
    // languages get their locale's tag, and only listed languages can be made.
    void dataFolderFromEnvironment()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::link(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                            dir.filePath(QStringLiteral("eng.traineddata"))));
        for (const char *name : {"osd", "equ", "jpn_vert", "deu", "zzz"}) {
            QFile f(dir.filePath(QLatin1String(name) + QStringLiteral(".traineddata")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not language data");
        }
        const QByteArray saved = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(dir.path()));
        const QStringList tags = tagsOf(Quorvin::availableRecognizerLanguages());
        const std::shared_ptr<Quorvin::TextRecognizer> english = Quorvin::createTextRecognizer(QStringLiteral("en-US"));
        const std::shared_ptr<Quorvin::TextRecognizer> broken = Quorvin::createTextRecognizer(QStringLiteral("de-DE"));
        const std::shared_ptr<Quorvin::TextRecognizer> chinese = Quorvin::createTextRecognizer(QStringLiteral("zh-Hans-CN"));
        if (saved.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", saved);

        QCOMPARE(tags, (QStringList{"de-DE", "en-US"}));
        QVERIFY(english);
        QCOMPARE(english->recognize(textImage({"Hello World"})), (QList<QStringList>{{"Hello", "World"}}));
        QVERIFY(!broken);   // listed, but its data does not load
        QVERIFY(!chinese);  // installed elsewhere, not in this folder
    }

    // The list is kept between calls (every task asks), but follows the folder: a language data
    // file added or removed shows at the next call, and another folder gives its own list.
    void listingFollowsTheFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto write = [&](const char *name) {
            QFile f(dir.filePath(QLatin1String(name) + QStringLiteral(".traineddata")));
            return f.open(QIODevice::WriteOnly) && f.write("data") > 0;
        };
        QVERIFY(write("deu"));
        const QByteArray saved = qgetenv("TESSDATA_PREFIX");
        const QStringList system = tagsOf(Quorvin::availableRecognizerLanguages());
        qputenv("TESSDATA_PREFIX", QFile::encodeName(dir.path()));
        const QStringList first = tagsOf(Quorvin::availableRecognizerLanguages());
        const QStringList again = tagsOf(Quorvin::availableRecognizerLanguages());
        QTest::qSleep(20);  // a later modification time than the listing's, on any file system
        const bool added = write("fra");
        const QStringList withFrench = tagsOf(Quorvin::availableRecognizerLanguages());
        QTest::qSleep(20);
        const bool removed = QFile::remove(dir.filePath(QStringLiteral("deu.traineddata")));
        const QStringList withoutGerman = tagsOf(Quorvin::availableRecognizerLanguages());
        if (saved.isNull())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", saved);
        const QStringList back = tagsOf(Quorvin::availableRecognizerLanguages());

        QCOMPARE(first, QStringList{"de-DE"});
        QCOMPARE(again, first);
        QVERIFY(added && removed);
        QCOMPARE(withFrench, (QStringList{"de-DE", "fr-FR"}));
        QCOMPARE(withoutGerman, QStringList{"fr-FR"});
        QCOMPARE(back, system);
    }

    void create_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("made");
        QTest::newRow("english") << "en-US" << true;
        QTest::newRow("traditional chinese") << "zh-Hant-TW" << true;
        QTest::newRow("wrong case") << "en-us" << false;
        QTest::newRow("language only") << "zh" << false;
        QTest::newRow("data name") << "eng" << false;
        QTest::newRow("empty") << "" << false;
    }
    void create()
    {
        QFETCH(QString, tag);
        QFETCH(bool, made);
        const std::shared_ptr<Quorvin::TextRecognizer> recognizer = Quorvin::createTextRecognizer(tag);
        QCOMPARE(bool(recognizer), made);
        if (recognizer)
            QCOMPARE(recognizer->languageTag(), tag);
    }

    // A language still held is not loaded again; once let go it is.
    void sharedWhileHeld()
    {
        std::shared_ptr<Quorvin::TextRecognizer> a = Quorvin::createTextRecognizer(QStringLiteral("ko-KR"));
        const std::shared_ptr<Quorvin::TextRecognizer> b = Quorvin::createTextRecognizer(QStringLiteral("ko-KR"));
        QVERIFY(a);
        QCOMPARE(a.get(), b.get());
        QVERIFY(Quorvin::createTextRecognizer(QStringLiteral("ja-JP")).get() != a.get());
        std::weak_ptr<Quorvin::TextRecognizer> watch = a;
        a.reset();
        QVERIFY(!watch.expired());  // b still holds it
    }

    // A subtitle as videos show it: white letters with a dark outline over a picture of
    // coloured bars, a white one among them.
    static QImage subtitleOverBars(const QString &text, int pixelSize)
    {
        QImage image(960, 160, QImage::Format_RGB32);
        QPainter painter(&image);
        const QColor bars[] = {QColor(200, 30, 30), QColor(30, 170, 30), QColor(240, 240, 240), QColor(20, 20, 200),
                               QColor(190, 30, 190), QColor(30, 170, 170)};
        for (int i = 0; i < 6; ++i)
            painter.fillRect(i * 160, 0, 160, 160, bars[i]);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font(TestSupport::kLatinFont);
        font.setPixelSize(pixelSize);
        font.setBold(true);
        QPainterPath path;
        path.addText(0, 0, font, text);
        const QRectF box = path.boundingRect();
        path.translate((image.width() - box.width()) / 2 - box.left(), (image.height() - box.height()) / 2 - box.top());
        painter.strokePath(path, QPen(Qt::black, 4));
        painter.fillPath(path, Qt::white);
        return image;
    }

    // A subtitle band as a video shows it: white letters with a dark outline over a textured
    // picture (leaves of greens with bright specks of sky between them, the same every run);
    // no text gives the bare texture.
    static QImage bandOverLeaves(const QString &text, const QString &family, int pixelSize,
                                 const QSize &size = QSize(1280, 120), quint32 seed = 7)
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRandomGenerator random(seed);
        image.fill(QColor(30, 60, 25));
        for (int i = 0; i < size.width() * size.height() * 900 / (1280 * 120); ++i) {
            const int g = 60 + random.bounded(140);
            // Leaves, and light between them (less bright than the subtitle's white fill).
            painter.setBrush(random.bounded(12) == 0 ? QColor(170, 190, 160) : QColor(g / 3, g, g / 4));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(random.bounded(size.width()), random.bounded(size.height())),
                                3 + random.bounded(14), 2 + random.bounded(8));
        }
        if (!text.isEmpty())
            drawOutlinedText(painter, image.rect(), text, family, pixelSize);
        return image;
    }

    // A subtitle's white letters with a dark outline, centred in `area`.
    static void drawOutlinedText(QPainter &painter, const QRect &area, const QString &text, const QString &family,
                                 int pixelSize)
    {
        QFont font(family);
        font.setPixelSize(pixelSize);
        QPainterPath path;
        path.addText(0, 0, font, text);
        const QRectF box = path.boundingRect();
        path.translate(area.left() + (area.width() - box.width()) / 2 - box.left(),
                       area.top() + (area.height() - box.height()) / 2 - box.top());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, QPen(Qt::black, 5));
        painter.fillPath(path, Qt::white);
    }

    // A band of a scrolling cellular pattern (rule 110 from a random row, cells of 4 pixels in
    // greys of a washed-out picture) `shift` rows on, with `text` in white with a dark outline.
    static QImage bandOverCells(const QString &text, int shift, quint32 seed = 3)
    {
        const int columns = 320;
        const int rows = 30;
        QRandomGenerator random(seed);
        std::vector<std::vector<bool>> cells(size_t(rows + shift), std::vector<bool>(columns));
        for (int x = 0; x < columns; ++x)
            cells[0][size_t(x)] = random.bounded(2) == 1;
        for (size_t y = 1; y < cells.size(); ++y) {
            for (int x = 0; x < columns; ++x) {
                const int l = cells[y - 1][size_t((x + columns - 1) % columns)];
                const int c = cells[y - 1][size_t(x)];
                const int r = cells[y - 1][size_t((x + 1) % columns)];
                cells[y][size_t(x)] = (110 >> (l * 4 + c * 2 + r)) & 1;
            }
        }
        QImage image(columns * 4, rows * 4, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < columns; ++x) {
                const int grey = cells[size_t(y + shift)][size_t(x)] ? 176 : 88;
                painter.fillRect(x * 4, y * 4, 4, 4, QColor(grey, grey, grey));
            }
        }
        if (!text.isEmpty())
            drawOutlinedText(painter, image.rect(), text, TestSupport::kLatinFont, 44);
        return image;
    }

    // A subtitle band over a plain dark picture, `height` pixels high.
    static QImage bandOverDark(const QString &text, int pixelSize, int height)
    {
        QImage image(1280, height, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        QPainter painter(&image);
        if (!text.isEmpty())
            drawOutlinedText(painter, image.rect(), text, TestSupport::kChineseFont, pixelSize);
        return image;
    }

    // A legible line is kept: the automatic layout analysis takes a lone short line (a few
    // Chinese characters) for an empty page, and such a band is read again as a block of lines.
    // What the block reading finds in a band without a subtitle (marks and strokes of the
    // picture) is dropped for its low confidence, and so are lines of marks of low confidence
    // that the automatic layout finds in a texture.
    void bandOfOneLine_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("expected");  // the words joined without blanks
        const QString chinese = QStringLiteral("我们明天早上见");
        QTest::newRow("chinese line over leaves")
            << "zh-Hans-CN" << bandOverLeaves(chinese, TestSupport::kChineseFont, 44) << chinese;
        QTest::newRow("chinese line, clean black on white")
            << "zh-Hans-CN" << textImage({chinese}, TestSupport::kChineseFont, 36) << chinese;
        QTest::newRow("english line over leaves")
            << "en-US" << bandOverLeaves(QStringLiteral("Meet me at the station"), TestSupport::kLatinFont, 44)
            << "Meetmeatthestation";
        // Short lines that the automatic layout analysis alone calls an empty page.
        const QString shortLine = QStringLiteral("这是第一次");
        QTest::newRow("short chinese line over leaves")
            << "zh-Hans-CN" << bandOverLeaves(shortLine, TestSupport::kChineseFont, 40) << shortLine;
        QTest::newRow("short chinese line over a dark picture")
            << "zh-Hans-CN" << bandOverDark(shortLine, 40, 100) << shortLine;
        QTest::newRow("short chinese line, band cut close")
            << "zh-Hans-CN" << bandOverDark(shortLine, 40, 50) << shortLine;
        QTest::newRow("three large chinese characters")
            << "zh-Hans-CN" << bandOverDark(QStringLiteral("我爱你"), 100, 114) << QStringLiteral("我爱你");
        QTest::newRow("bare leaves, chinese") << "zh-Hans-CN" << bandOverLeaves(QString(), {}, 0) << QString();
        QTest::newRow("bare leaves, english") << "en-US" << bandOverLeaves(QString(), {}, 0) << QString();
        // Narrow bands of leaves: light specks enough to pass for letters, read as a block into
        // marks of low confidence.
        for (quint32 seed : {1u, 3u, 5u, 6u}) {
            QTest::addRow("bare leaves, narrow band %u", seed)
                << "zh-Hans-CN" << bandOverLeaves(QString(), {}, 0, QSize(800, 40), seed) << QString();
        }
        QTest::newRow("bare dark picture") << "zh-Hans-CN" << bandOverDark(QString(), 0, 100) << QString();
        // The cells of a scrolling pattern: the automatic layout finds lines of marks and letters
        // in them, here all of low confidence.
        QTest::newRow("subtitle over cells") << "en-US" << bandOverCells(QStringLiteral("Scrolling line 7 over cells"), 40)
                                             << QStringLiteral("Scrollingline7overcells");
        const struct { quint32 seed; int shift; } bareCells[] = {{1, 80}, {2, 60}, {4, 70}, {5, 80}, {8, 30}};
        for (const auto &c : bareCells) {
            QTest::addRow("bare cells, seed %u, %d rows on", c.seed, c.shift)
                << "en-US" << bandOverCells(QString(), c.shift, c.seed) << QString();
        }
    }
    void bandOfOneLine()
    {
        QFETCH(QString, tag);
        QFETCH(QImage, image);
        QFETCH(QString, expected);
        const std::shared_ptr<Quorvin::TextRecognizer> recognizer = Quorvin::createTextRecognizer(tag);
        QVERIFY(recognizer);
        QString read;
        for (const QStringList &line : recognizer->recognize(image))
            read += line.join(QString());
        QCOMPARE(read, expected);
    }

    // Recognitions run side by side, each on an instance of its own, and read as one at a time
    // does; a limit of one serialises them again.
    void recognitionsSideBySide()
    {
        const std::shared_ptr<Quorvin::TextRecognizer> recognizer = Quorvin::createTextRecognizer(QStringLiteral("en-US"));
        QVERIFY(recognizer);
        const QList<QImage> images{textImage({"Hello World"}), textImage({"Good night", "See you"}),
                                   subtitleOverBars(QStringLiteral("Which boat is yours?"), 40)};
        QList<QList<QStringList>> alone;
        for (const QImage &image : images)
            alone.append(recognizer->recognize(image));
        for (int limit : {4, 1}) {
            recognizer->setMaxParallel(limit);
            QList<QImage> many;
            for (int i = 0; i < 12; ++i)
                many.append(images.at(i % images.size()));
            QList<QList<QStringList>> read(many.size());
            std::vector<std::thread> threads;
            for (int i = 0; i < many.size(); ++i)
                threads.emplace_back([&, i] { read[i] = recognizer->recognize(many.at(i)); });
            for (std::thread &t : threads)
                t.join();
            for (int i = 0; i < read.size(); ++i)
                QCOMPARE(read.at(i), alone.at(i % images.size()));
        }
    }

    void linesOfWords_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::newRow("one line") << textImage({"Hello World"}) << QList<QStringList>{{"Hello", "World"}};
        QTest::newRow("two lines") << textImage({"Good night", "See you"})
                                   << QList<QStringList>{{"Good", "night"}, {"See", "you"}};
        QImage argb = textImage({"Hello World"}).convertToFormat(QImage::Format_ARGB32);
        QTest::newRow("opaque ARGB") << argb << QList<QStringList>{{"Hello", "World"}};
        QTest::newRow("one pixel") << QImage(1, 1, QImage::Format_RGB32) << QList<QStringList>{};
        QTest::newRow("outlined subtitle over a picture")
            << subtitleOverBars(QStringLiteral("Which boat is yours?"), 40) << QList<QStringList>{{"Which", "boat", "is", "yours?"}};
        QTest::newRow("small outlined subtitle over a picture")
            << subtitleOverBars(QStringLiteral("So what brings you back?"), 20)
            << QList<QStringList>{{"So", "what", "brings", "you", "back?"}};
        QTest::newRow("picture without text") << subtitleOverBars(QString(), 40) << QList<QStringList>{};
    }
    void linesOfWords()
    {
        QFETCH(QImage, image);
        QFETCH(QList<QStringList>, expected);
        const std::shared_ptr<Quorvin::TextRecognizer> recognizer = Quorvin::createTextRecognizer(QStringLiteral("en-US"));
        QVERIFY(recognizer);
        QCOMPARE(recognizer->recognize(image), expected);
    }
};

QTEST_MAIN(TestTextRecognizer)
#include "tst_textrecognizer.moc"
