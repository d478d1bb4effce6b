#pragma once
// Tab captions take '&' as a shortcut mark: a name shown as it is has each
// '&' doubled, and the shown text turns back into the name.

#include <QString>

inline QString gcTabLabel(QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); }

inline QString gcTabName(QString label) { return label.replace(QStringLiteral("&&"), QStringLiteral("&")); }
