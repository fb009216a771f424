#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vestrana {

// An item that screen readers meet as a progress bar with a value they can
// read. Qt 6.4 gives a Qt Quick progress bar no value interface, so this
// item brings its own accessible interface; its name and role still come
// from the Accessible attached properties set in QML.
class ProgressIndicator : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double minimumValue READ minimumValue CONSTANT)
    Q_PROPERTY(double maximumValue READ maximumValue WRITE setMaximumValue NOTIFY maximumValueChanged)
public:
    explicit ProgressIndicator(QQuickItem *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double minimumValue() const { return 0; }
    double maximumValue() const { return m_maximum; }
    void setMaximumValue(double maximum);

signals:
    void valueChanged();
    void maximumValueChanged();

private:
    double m_value = 0;
    double m_maximum = 0;
};

} // namespace vestrana
