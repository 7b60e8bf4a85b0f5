// Draws the program's own toolbar and tree pictures and writes them as PNG files (16 and 32
// pixels; the version picture also 64) into the folder given as the argument. Run by hand after changing a picture:
//   cmake --build <build> --target kel_make_icons && <build>/src/ui/kel_make_icons src/ui/icons
// Each picture is drawn on a 16 x 16 grid.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// A table maps each picture's file name to a function that paints it, and main runs these
// functions once per output size. The helpers before the table paint shared parts such as pages,
// arrows and folders, and work in grid units because main scales the painter first. The painter is
// the only state they share: apart from the character helper, they leave their pen or brush set,
// so later shapes inherit these unless they set their own. Order matters too, since later shapes
// cover earlier ones.
const QColor kInk(0x30, 0x30, 0x30);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kBlue(0x28, 0x60, 0xC0);
const QColor kRed(0xD0, 0x28, 0x28);
const QColor kGreen(0x20, 0x98, 0x40);
const QColor kYellow(0xF0, 0xC0, 0x30);
const QColor kFolder(0xE8, 0xB4, 0x40);
const QColor kGrey(0x90, 0x90, 0x90);

// Sets the pen only. The brush stays as the previous shape left it, so callers choose the fill
// themselves.
void outline(QPainter& p, double width = 1.0) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// The white fill lets a page hide what lies under it. Callers pass edges on half units: a pen 1
// wide centred on 1.5 covers exactly 1 to 2, one sharp pixel at size 16, while a whole coordinate
// would smear over two.
void page(QPainter& p, QRectF r) {
  outline(p);
  p.setBrush(kPaper);
  QPainterPath path;
  const double fold = 3;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
  p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// Nothing clips to the bottom of r, so count must fit its height. With top 3 and count 4 the lines
// lie at 5.5, 7.5, 9.5 and 11.5. Callers pass a top below the page's own to keep clear of the
// folded corner.
void text_lines(QPainter& p, QRectF r, int count) {
  p.setPen(QPen(kGrey, 1));
  for (int i = 0; i < count; ++i) {
    const double y = r.top() + 2.5 + i * 2.0;
    p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
  }
}

// r is the reach along each axis, and the round caps add 1 more. A cross at 11.5 with r 2.8 ends
// at 14.3, or 15.3 with its cap, still inside the grid.
void cross(QPainter& p, QPointF c, double r) {
  p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
  p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void magnifier(QPainter& p) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(0xD8, 0xE8, 0xFF));
  p.drawEllipse(QPointF(6.5, 6.5), 4.2, 4.2);
  p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(9.8, 9.8), QPointF(14, 14));
}

void arrow_down(QPainter& p, double x, double top, double bottom, QColor colour) {
  p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap));
  // The shaft stops 1.5 short of the tip so that its round cap, 0.9 long, does not show beyond the
  // head.
  p.drawLine(QPointF(x, top), QPointF(x, bottom - 1.5));
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  QPainterPath head;
  head.moveTo(x - 3, bottom - 3.5);
  head.lineTo(x + 3, bottom - 3.5);
  head.lineTo(x, bottom);
  head.closeSubpath();
  p.drawPath(head);
}

void sort_bars(QPainter& p, bool ascending) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  for (int i = 0; i < 4; ++i) {
    // Ascending gives lengths 3, 5.5, 8 and 10.5 from top to bottom; descending gives the same
    // four reversed.
    const double length = ascending ? 3 + i * 2.5 : 10.5 - i * 2.5;
    p.drawRect(QRectF(6, 2 + i * 3.3, length, 2));
  }
  arrow_down(p, 2.8, 1.5, 15, kInk);
}

// Font pixel sizes are whole numbers, so the text is drawn four times too large in a coordinate
// system shrunk to a quarter: size 12.5 becomes 50 pixels instead of being cut to 12. The 64 x 64
// box is thus the whole grid. Save and restore keep the extra scale away from later drawing. Qt
// substitutes another font if this one is not installed.
void kanji(QPainter& p, const QString& text, double size) {
  QFont font(QStringLiteral("IPAGothic"));
  font.setPixelSize(static_cast<int>(size * 4));
  font.setBold(true);
  p.save();
  p.scale(0.25, 0.25);
  p.setFont(font);
  p.setPen(kInk);
  p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, text);
  p.restore();
}

void folder(QPainter& p, bool open) {
  outline(p);
  p.setBrush(kFolder.darker(110));
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6, 3.5);
  back.lineTo(7.5, 5);
  back.lineTo(14.5, 5);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  // The front is painted last to cover the lower part of the back; it keeps the pen that outline
  // set.
  p.setBrush(kFolder);
  if (open) {
    QPainterPath front;
    front.moveTo(1.5, 13.5);
    front.lineTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.closeSubpath();
    p.drawPath(front);
  } else {
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
  }
}

using Draw = std::function<void(QPainter&)>;

// The keys become file names, so renaming one changes the file written. Assigning the same key
// twice would silently keep only the later picture.
std::map<QString, Draw> pictures() {
  std::map<QString, Draw> all;
  all["start"] = [](QPainter& p) {
    outline(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 3.5, 10, 7));
    p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(6.5, 7.5), QPointF(11.5, 3.5)}));
    p.setPen(Qt::NoPen);
    p.setBrush(kFolder);
    p.drawRect(QRectF(7.5, 12, 8, 3.5));
    // Drawn after the bar, because the arrow's tip at 13.5 reaches into it.
    arrow_down(p, 12.5, 5, 13.5, kGreen);
  };
  all["serchw"] = [](QPainter& p) { magnifier(p); };
  all["clear"] = [](QPainter& p) {
    magnifier(p);
    cross(p, QPointF(12, 4), 2.5);
  };
  all["dsp"] = [](QPainter& p) {
    page(p, QRectF(2.5, 1.5, 11, 13));
    p.setPen(QPen(kBlue, 1));
    for (int i = 0; i < 5; ++i) {
      const double y = 5 + i * 2;
      p.drawPoint(QPointF(4.5, y));
      p.setPen(QPen(kGrey, 1));
      p.drawLine(QPointF(6, y), QPointF(11.5, y));
      // Back to blue for the next row's dot, which is drawn before the pen changes.
      p.setPen(QPen(kBlue, 1));
    }
  };
  all["delall"] = [](QPainter& p) {
    page(p, QRectF(4.5, 0.5, 9, 11));
    page(p, QRectF(1.5, 3.5, 9, 11));
    text_lines(p, QRectF(1.5, 5, 9, 9), 3);
    cross(p, QPointF(11.5, 11.5), 2.8);
  };
  all["del"] = [](QPainter& p) {
    page(p, QRectF(2.5, 1.5, 10, 13));
    text_lines(p, QRectF(2.5, 3, 10, 11), 4);
    cross(p, QPointF(11.5, 11.5), 2.8);
  };
  all["new"] = [](QPainter& p) {
    page(p, QRectF(2.5, 1.5, 10, 13));
    text_lines(p, QRectF(2.5, 6, 10, 9), 3);
    p.setPen(QPen(kYellow.darker(130), 0.8));
    p.setBrush(kYellow);
    QPainterPath star;
    const QPointF c(4.5, 4.5);
    // Ten points 36 degrees apart alternate between the outer and inner radius, giving five tips.
    // The start at -90 degrees points up because y grows downwards.
    for (int i = 0; i < 10; ++i) {
      const double r = (i % 2 == 0) ? 4.2 : 1.8;
      const double a = -M_PI / 2 + i * M_PI / 5;
      const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
      if (i == 0)
        star.moveTo(pt);
      else
        star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
  };
  all["copy"] = [](QPainter& p) {
    page(p, QRectF(1.5, 1.5, 8, 10));
    text_lines(p, QRectF(1.5, 3, 8, 8), 3);
    page(p, QRectF(6.5, 4.5, 8, 10));
    text_lines(p, QRectF(6.5, 6, 8, 8), 3);
  };
  all["past"] = [](QPainter& p) {
    outline(p);
    p.setBrush(QColor(0xC0, 0x90, 0x50));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
    p.setBrush(kGrey);
    p.drawRect(QRectF(4, 1, 5, 3));
    page(p, QRectF(7.5, 6.5, 7, 8.5));
    text_lines(p, QRectF(7.5, 8, 7, 7), 3);
  };
  all["sdown"] = [](QPainter& p) { sort_bars(p, true); };
  all["kdown"] = [](QPainter& p) { sort_bars(p, false); };
  all["folder"] = [](QPainter& p) {
    folder(p, false);
    p.setPen(QPen(kInk, 1));
    p.drawLine(QPointF(4, 9), QPointF(12, 9));
    p.drawLine(QPointF(4, 11), QPointF(12, 11));
  };
  all["list"] = [](QPainter& p) {
    outline(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB8, 0xCC, 0xEE));
    // Fits exactly inside the frame, whose pen covers 1 to 2 on the left and 14 to 15 on the
    // right.
    p.drawRect(QRectF(2, 3, 12, 2.5));
    p.setPen(QPen(kGrey, 1));
    for (double y : {5.5, 8.2, 10.9}) p.drawLine(QPointF(2, y), QPointF(14, y));
    for (double x : {5.5, 10.0}) p.drawLine(QPointF(x, 3), QPointF(x, 13));
  };
  all["big"] = [](QPainter& p) { kanji(p, QStringLiteral("大"), 15); };
  all["midle"] = [](QPainter& p) { kanji(p, QStringLiteral("中"), 12.5); };
  all["small"] = [](QPainter& p) { kanji(p, QStringLiteral("小"), 10); };
  all["full"] = [](QPainter& p) {
    outline(p);
    p.setBrush(QColor(0xD8, 0xE8, 0xFF));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    // Square caps and mitred joins keep the corner brackets sharp.
    p.setPen(QPen(kBlue, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(3.5, 4.5), QPointF(6, 4.5)}));
    p.drawPolyline(QPolygonF({QPointF(10, 4.5), QPointF(12.5, 4.5), QPointF(12.5, 7)}));
    p.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(3.5, 11.5), QPointF(6, 11.5)}));
    p.drawPolyline(QPolygonF({QPointF(10, 11.5), QPointF(12.5, 11.5), QPointF(12.5, 9)}));
  };
  all["ver"] = [](QPainter& p) {
    p.setPen(QPen(kBlue.darker(120), 1));
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
    p.drawRect(QRectF(7, 7, 2, 5.5));
  };
  all["home"] = [](QPainter& p) {
    outline(p);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    p.setBrush(kRed);
    p.drawPolygon(QPolygonF({QPointF(1, 8), QPointF(8, 1.5), QPointF(15, 8)}));
    p.setBrush(QColor(0x90, 0x60, 0x30));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
  };
  all["etc"] = [](QPainter& p) {
    p.setPen(QPen(kInk, 1));
    p.setBrush(kGrey.lighter(120));
    QPainterPath gear;
    const QPointF c(8, 8);
    // Each group of four points has two at 7.2 and two at 5.2, so 32 points make eight teeth.
    for (int i = 0; i < 32; ++i) {
      const double r = (i % 4 == 1 || i % 4 == 2) ? 7.2 : 5.2;
      const double a = (i + 0.5) * M_PI / 16;
      const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
      if (i == 0)
        gear.moveTo(pt);
      else
        gear.lineTo(pt);
    }
    gear.closeSubpath();
    p.drawPath(gear);
    p.setBrush(kPaper);
    p.drawEllipse(c, 2.2, 2.2);
  };
  // Tree pictures: the data folder (root) and a data file.
  all["lt"] = [](QPainter& p) { folder(p, true); };
  all["text"] = [](QPainter& p) {
    outline(p);
    p.setBrush(QColor(0xD8, 0xE8, 0xFF));
    p.drawRect(QRectF(3, 4, 10, 9));
    p.drawEllipse(QRectF(3, 11, 10, 3));
    p.setBrush(QColor(0xB8, 0xCC, 0xEE));
    p.drawEllipse(QRectF(3, 2.5, 10, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xE8, 0xFF));
    // Covers part of the box's lower edge with the body colour; starting at 3.5 spares the side
    // outline.
    p.drawRect(QRectF(3.5, 12, 9, 1));
    p.setPen(QPen(kBlue, 0.8));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: half a turn from
    // 180 degrees draws the lower half.
    p.drawArc(QRectF(3, 6.5, 10, 3), 180 * 16, 180 * 16);
    p.drawArc(QRectF(3, 9, 10, 3), 180 * 16, 180 * 16);
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the application object, which picks its platform plugin when constructed;
  // offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: kel_make_icons FOLDER\n");
    return 1;
  }
  // The folder is not created here; if it is missing, the first save fails.
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const auto& [name, draw] : pictures()) {
    // The version picture also heads the version window, at 64 pixels.
    const std::vector<int> sizes =
        name == QLatin1String("ver") ? std::vector<int>{16, 32, 64} : std::vector<int>{16, 32};
    for (int size : sizes) {
      QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds uninitialised pixels, so the background must be cleared.
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setRenderHint(QPainter::TextAntialiasing);
      // Larger sizes are redrawn from the shapes, not enlarged: at 32 one grid unit is 2 pixels.
      painter.scale(size / 16.0, size / 16.0);
      draw(painter);
      painter.end();
      const QString file = out.filePath(size == 16 ? name + ".png" : name + QStringLiteral("@%1x.png").arg(size / 16));
      // The first failure ends the run; pictures already written stay.
      if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
  }
  return 0;
}
