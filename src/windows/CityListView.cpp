/*
 * A tree view whose incremental search goes through CityListModel::findCityByName instead of Qt's
 * own text match. keyboardSearch collects keys typed within the application's keyboard interval,
 * and jumpToName folds the collected text and moves to the match with showCity.
 */
#include "windows/CityListView.h"

#include "windows/SearchFold.h"

#include <QApplication>

namespace orbiclock {

CityListView::CityListView(QWidget* parent) : QTreeView(parent) {}

bool CityListView::jumpToName(const QString& prefix)
{
    auto* cities = qobject_cast<CityListModel*>(model());
    if (cities == nullptr)
        return false;
    const QString key = foldForSearch(prefix);
    const QModelIndex found = cities->findCityByName(
        key, currentIndex().isValid() ? currentIndex().column() : int{CityListModel::ColCityName});
    if (!found.isValid())
        return false;
    showCity(found);
    return true;
}

void CityListView::showCity(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A city under a header is only visible once its group is expanded.
    if (index.parent().isValid())
        expand(index.parent());
    setCurrentIndex(index);
    scrollTo(index);
}

void CityListView::keyboardSearch(const QString& search)
{
    if (search.isEmpty())
        return;
    if (!m_lastKey.isValid() || m_lastKey.elapsed() > QApplication::keyboardInputInterval())
        m_searchText.clear();
    m_lastKey.start();
    const QString extended = m_searchText + search;
    // The text grows only on a hit, so a key that matches nothing is dropped and the next key
    // extends the last good prefix.
    if (jumpToName(extended))
        m_searchText = extended;
}

} // namespace orbiclock
