// The reference for tillora's start: the least a Qt Quick program does to show one
// view with a rectangle and a text, on the same Qt and at the same size and place.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickView view;
  view.setTitle(QStringLiteral("startup reference"));
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setColor(QColor(0x07, 0x0A, 0x12));
  QQmlComponent component(view.engine());
  component.setData(QByteArrayLiteral("import QtQuick\n"
                                      "Rectangle {\n"
                                      "  color: \"#070A12\"\n"
                                      "  Text { anchors.centerIn: parent; text: \"TALVEX Business\"; color: \"#E7ECFA\"; "
                                      "font.pixelSize: 24 }\n"
                                      "}\n"),
                    QUrl());
  auto* root = qobject_cast<QQuickItem*>(component.create());
  if (!root)
    return 1;
  root->setParentItem(view.contentItem());
  QObject::connect(view.contentItem(), &QQuickItem::widthChanged, root, [&] { root->setSize(view.contentItem()->size()); });
  QObject::connect(view.contentItem(), &QQuickItem::heightChanged, root, [&] { root->setSize(view.contentItem()->size()); });
  view.setGeometry(10, 10, 1280, 720);
  root->setSize(QSizeF(1280, 720));
  view.show();
  return app.exec();
}
