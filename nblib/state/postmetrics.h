// The exit-metrics post: at exit the metrics the game collected in
// "user:metrics.txt" go to the metrics service named by the "site" setting.
// Off unless "postmetrics" is set and "site" is a plain host[:port]; https
// for every host but the loopback one.
#pragma once

#include "nblib/base/str.h"
#include "nblib/state/simplehttp.h"

constexpr char const* kMetricsFile = "user:metrics.txt";
constexpr unsigned int kMetricsPostMax = 65536;

// The post URL for the "site" value; empty when the site is not a plain
// host[:port].
str nbMetricsPostURL(str site);

// Posts up to the last whole line within the first 64 KB and, once the
// server took it, removes what was sent. Returns when the request ended.
void PostMetrics(THttpLimits const& limits);
void PostMetrics();
