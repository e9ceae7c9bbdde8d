#include "BatchRender.h"

#include "OutputFile.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace
{
/** Every input with its output. An output that is one of the inputs, by any route, fails,
    and so does one that an earlier input already writes to: the outputs share one folder,
    so two of them are one file exactly when their names are equal. */
std::vector<BatchItem> planOutputs (const RenderOptions& options)
{
    const InputFiles inputs (options.batchInputs);
    std::map<juce::String, juce::String> claimed; // output name, and the input writing it
    std::vector<BatchItem> items;

    for (const auto& input : options.batchInputs)
    {
        BatchItem item { input, options.outDir.getChildFile (input.getFileName()), {}, {} };
        const auto [it, isNew] = claimed.emplace (input.getFileName(), input.getFullPathName());

        try
        {
            if (! isNew)
                fail ("the same output name as " + it->second);
            inputs.refuseAsOutput (item.output);
        }
        catch (const RenderError& e)
        {
            item.error = e.what();
        }
        items.push_back (item);
    }
    return items;
}

/** The output folder, made with its parents when it does not exist yet. */
void prepareOutputFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return;
    if (folder.exists())
        failAt (folder, "exists and is not a folder");
    if (const auto made = folder.createDirectory(); made.failed())
        failAt (folder, "cannot create the output folder: " + made.getErrorMessage());
}

int workerCount (const RenderOptions& options, size_t numItems)
{
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    return (int) std::min<size_t> ((size_t) (options.jobs > 0 ? options.jobs : cores), std::max<size_t> (numItems, 1));
}
} // namespace

std::vector<BatchItem> renderBatch (const RenderOptions& options, const RenderProgress& progress)
{
    prepareOutputFolder (options.outDir);

    auto items = planOutputs (options);
    std::vector<std::atomic<double>> done (items.size());
    std::atomic<size_t> next { 0 };
    std::mutex finishedLock;
    std::condition_variable finished;
    size_t numFinished = 0;

    const auto work = [&]
    {
        for (size_t i = next++; i < items.size(); i = next++)
        {
            auto& item = items[i];
            if (item.error.isEmpty())
            {
                auto single = options;
                single.input = item.input;
                single.output = item.output;

                try
                {
                    item.result = renderFile (single, [&done, i] (double f) { done[i] = f; });
                }
                catch (const std::exception& e)
                {
                    item.error = e.what();
                }
            }
            done[i] = 1.0;

            const std::lock_guard<std::mutex> lock (finishedLock);
            ++numFinished;
            finished.notify_one();
        }
    };

    std::vector<std::thread> workers;
    for (int w = 0; w < workerCount (options, items.size()); ++w)
        workers.emplace_back (work);

    // The caller's thread reports progress while the workers render.
    const auto fraction = [&]
    {
        double sum = 0.0;
        for (const auto& d : done)
            sum += d.load();
        return items.empty() ? 1.0 : sum / (double) items.size();
    };

    {
        std::unique_lock<std::mutex> lock (finishedLock);
        while (! finished.wait_for (lock, std::chrono::milliseconds (100), [&] { return numFinished == items.size(); }))
            if (progress)
                progress (fraction());
    }

    for (auto& worker : workers)
        worker.join();

    if (progress)
        progress (1.0);
    return items;
}
