#pragma once
// Small helpers of the plug-in's forms: named child widgets and the column
// layout of a group box with an inner grid aligned to the top.

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

template <class W>
W* namedChild(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

inline QGridLayout* groupColumnGrid(QGroupBox* box, int margin, int spacing)
{
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    auto* grid = new QGridLayout;
    grid->setAlignment(Qt::AlignTop);
    grid->setSpacing(spacing);
    column->addLayout(grid);
    return grid;
}
