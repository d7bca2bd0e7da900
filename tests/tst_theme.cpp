// The theme's bundled typefaces, icons and pictures load from the app's
// resources.
#include "ui/theme.h"
#include "support/look_check.h"
#include "ui/widgets/custom_textfield.h"
#include "support/suite_main.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QTest>

#include <algorithm>

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    // Every weight the design names is found as a face of its own: a weight
    // that fell back to another face (or to a synthesised bold) would set a
    // line as wide as its lighter neighbour.
    void everyWeightIsItsOwnFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QList<int>>("weights");
        QTest::addRow("Poppins") << "Poppins" << QList<int>{300, 400, 500, 600, 700, 800};
        QTest::addRow("Inter") << "Inter" << QList<int>{400, 500, 600};
    }
    void everyWeightIsItsOwnFace()
    {
        QFETCH(QString, family);
        QFETCH(QList<int>, weights);
        // Large, so that rasterisers that round advances to whole pixels
        // still tell neighbouring weights apart.
        const QString line = QStringLiteral("Brontavia VPN keeps your connection private");
        qreal narrower = 0;
        for (const int weight : weights) {
            const QFont font = family == QLatin1String("Inter") ? theme::inter(48, QFont::Weight(weight))
                                                                : theme::poppins(48, QFont::Weight(weight));
            QVERIFY2(QFontInfo(font).family().startsWith(family), qPrintable(QFontInfo(font).family()));
            const qreal width = QFontMetricsF(font).horizontalAdvance(line);
            QVERIFY2(width > narrower, qPrintable(QStringLiteral("weight %1 is no wider than the one before").arg(weight)));
            narrower = width;
        }
    }

    // One widget style on every platform, so check boxes and scroll bars
    // are the theme's and not the platform's.
    void oneWidgetStyle()
    {
        QCOMPARE(lookcheck::widgetStyleName(), QStringLiteral("fusion"));
    }

    // The look check names the face really drawn, not the one asked for.
    void lookCheckFindsAFallbackFace_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("fault");
        QTest::addRow("Poppins") << "Poppins" << false;
        QTest::addRow("a face nobody has") << "No Such Face" << true;
    }
    void lookCheckFindsAFallbackFace()
    {
        QFETCH(QString, family);
        QFETCH(bool, fault);
        const QStringList families = QFontDatabase::families();
        if (fault && std::all_of(families.begin(), families.end(), [](const QString &name) {
                return name.startsWith(QLatin1String("Poppins")) || name.startsWith(QLatin1String("Inter"));
            }))
            QSKIP("no face but ours to fall back to here (Qt's offscreen platform on Windows)");
        QWidget window;
        auto *label = new QLabel(QStringLiteral("Connect"), &window);
        QFont font(family);
        font.setPointSize(12);
        label->setFont(font);
        label->adjustSize();
        window.resize(200, 60);
        window.show();
        const QStringList faults = lookcheck::faults(window);
        QCOMPARE(faults.filter(QStringLiteral("is drawn in")).size(), fault ? 1 : 0);
    }

    void iconsAreTinted()
    {
        const QImage icon = theme::iconPixmap(QStringLiteral("public"), theme::accent, 24).toImage();
        int tinted = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() == 255) {
                    QCOMPARE(c.rgb(), theme::accent.rgb());
                    ++tinted;
                }
            }
        }
        QVERIFY(tinted > 20);
    }

    // A disabled button is drawn greyed, not like the enabled one ("Continue"
    // on the consent screen before the box is ticked).
    void disabledButtonsAreGreyed()
    {
        QPushButton raised(QStringLiteral("Continue"));
        raised.setProperty("raised", true);
        raised.resize(200, 45);
        const auto fillOf = [&] { return raised.grab().toImage().pixelColor(10, 22).rgb(); };
        QCOMPARE(fillOf(), theme::accent.rgb());
        raised.setEnabled(false);
        QCOMPARE(fillOf(), theme::disabledFill.rgb());
    }

    // The shared text fields' hints are #ADAEBC.
    // The hint of an empty field is drawn in the design's grey, #ADAEBC,
    // as the field first shows and after the style is worked out again (as
    // a keyboard focus does): style sheets give hints the text's colour.
    // Drawn without antialiasing, every pixel of a glyph is the hint's
    // colour.
    void fieldHintIsDrawnInTheDesignGrey()
    {
        CustomTextfield field(QStringLiteral("Email"), QStringLiteral("Enter your email"), QStringLiteral("mail"));
        field.resize(430, 90);
        field.show();
        QLineEdit *input = field.findChild<QLineEdit *>();
        QFont solid = input->font();
        solid.setStyleStrategy(QFont::NoAntialias);
        input->setFont(solid);
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        const QColor designGrey(0xAD, 0xAE, 0xBC);
        QCOMPARE(hintColourDrawn(input), designGrey.name());
        input->style()->unpolish(input);
        input->style()->polish(input);
        QCOMPARE(hintColourDrawn(input), designGrey.name());
    }

    void picturesAreThere_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : {"assets/brontavia_logo.png", "assets/home.png", "assets/SVGRepo_iconCarrier (36).png",
                                 "assets/SVGRepo_iconCarrier (38).png", "assets/Vector (28).png"})
            QTest::addRow("%s", name) << QStringLiteral(":/") + QLatin1String(name);
    }
    void picturesAreThere()
    {
        QFETCH(QString, path);
        // Read the way the screens read them: as PNG, nothing guessed.
        QVERIFY(!theme::bundledImage(path).isNull());
        QVERIFY(!theme::picture(path, QSize(48, 48)).isNull());
    }

private:
    // The colour of the hint's pixels farthest from the field's fill, in
    // the hint's own box (clear of the outline and of the text cursor).
    static QString hintColourDrawn(QLineEdit *input)
    {
        const QImage drawn = input->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QFontMetrics metrics(input->font());
        const QRect cursor = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect text(cursor.right() + 3, cursor.center().y() - metrics.ascent() / 2,
                         metrics.horizontalAdvance(input->placeholderText()) - 6, metrics.ascent());
        const QColor fill = drawn.pixelColor(text.right() + 20, text.center().y());
        auto distance = [&fill](QColor c) {
            return std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue());
        };
        QColor farthest = fill;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                if (distance(c) > distance(farthest))
                    farthest = c;
            }
        }
        return farthest.name();
    }
};

static int runSuite(int argc, char *argv[])
{
    QApplication app(argc, argv);
    theme::apply(app);
    TestTheme test;
    return QTest::qExec(&test, argc, argv);
}

BRONTAVIA_SUITE_MAIN(runSuite)
#include "tst_theme.moc"
