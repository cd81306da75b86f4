<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutBox</name>
    <message>
        <source>关于软件</source>
        <translation>About the software</translation>
    </message>
    <message>
        <source>版本:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>更多信息</source>
        <translation>More information</translation>
    </message>
</context>
<context>
    <name>DownloadCustomItem</name>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stop</translation>
    </message>
</context>
<context>
    <name>DownloadListOBJ</name>
    <message>
        <source>下载地址无效</source>
        <translation>The download address is invalid</translation>
    </message>
    <message>
        <source>无法把下载的文件移到%1</source>
        <translation>The downloaded file could not be moved to %1</translation>
    </message>
    <message>
        <source>无法替换%1</source>
        <translation>%1 could not be replaced</translation>
    </message>
</context>
<context>
    <name>DownloadTool</name>
    <message>
        <source>下载地址无效</source>
        <translation>The download address is invalid</translation>
    </message>
    <message>
        <source>无法创建下载文件：%1</source>
        <translation>The download file cannot be created: %1</translation>
    </message>
    <message>
        <source>无法写入下载文件：%1</source>
        <translation>The download file cannot be written: %1</translation>
    </message>
    <message>
        <source>下载失败：服务器回答 %1</source>
        <translation>Download failed: the server answered %1</translation>
    </message>
    <message>
        <source>下载失败：%1</source>
        <translation>Download failed: %1</translation>
    </message>
    <message>
        <source>下载失败：重定向过多</source>
        <translation>Download failed: too many redirections</translation>
    </message>
</context>
<context>
    <name>ExportCaptionsVC</name>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导出失败！</source>
        <translation>Export failed!</translation>
    </message>
    <message>
        <source>内容为空</source>
        <translation>The content is empty</translation>
    </message>
    <message>
        <source>拷贝完成</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>保存srt文件</source>
        <translation>Save srt file</translation>
    </message>
    <message>
        <source>保存txt文件</source>
        <translation>Save txt file</translation>
    </message>
    <message>
        <source>Files (*.srt)</source>
        <translation>Files (*.srt)</translation>
    </message>
    <message>
        <source>Files (*.txt)</source>
        <translation>Files (*.txt)</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
</context>
<context>
    <name>ExportCaptionsVCClass</name>
    <message>
        <source>字幕输出排版方式：</source>
        <translation>Subtitle layout:</translation>
    </message>
    <message>
        <source>仅输出原文</source>
        <translation>Original text only</translation>
    </message>
    <message>
        <source>仅输出译文</source>
        <translation>Translation only</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排下方)</source>
        <translation>Bilingual subtitles (translation below)</translation>
    </message>
    <message>
        <source>输出双语字幕(译文排上方)</source>
        <translation>Bilingual subtitles (translation above)</translation>
    </message>
    <message>
        <source>字幕类型：</source>
        <translation>Subtitle type:</translation>
    </message>
    <message>
        <source>结果预览：</source>
        <translation>Preview:</translation>
    </message>
    <message>
        <source>拷贝</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
</context>
<context>
    <name>GeneralSetting</name>
    <message>
        <source>简体中文</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>重启软件，语言设置生效</source>
        <translation>Restart the software for the language setting to take effect</translation>
    </message>
</context>
<context>
    <name>GeneralSettingClass</name>
    <message>
        <source>自动保存工程</source>
        <translation>Save the project automatically</translation>
    </message>
    <message>
        <source>软件语言</source>
        <translation>Software language</translation>
    </message>
</context>
<context>
    <name>MyPPOCRUtils</name>
    <message>
        <source>PaddleOCR(光学识别)</source>
        <translation>PaddleOCR (Optical Identification)</translation>
    </message>
</context>
<context>
    <name>MyWhisperUtils</name>
    <message>
        <source>Whisper模型CPU+GPU(声学识别)</source>
        <translation>WhisperCPU+GPU(Acoustic identification)</translation>
    </message>
</context>
<context>
    <name>MyWinOCRUtils</name>
    <message>
        <source>QuorvinOCR.2(光学识别)</source>
        <translation>QuorvinOCR.2(optical identification)</translation>
    </message>
</context>
<context>
    <name>My_video_subORC</name>
    <message>
        <source>PaddleOCR模型(光学识别)</source>
        <translation>PaddleOCR model (optical recognition)</translation>
    </message>
    <message>
        <source>未配置好</source>
        <translation>is not ready yet</translation>
    </message>
    <message>
        <source>配置完成重新添加文件</source>
        <translation>The configuration is complete and the files are added again</translation>
    </message>
    <message>
        <source>是否去配置</source>
        <translation>Whether to jump to the setting page for setting</translation>
    </message>
    <message>
        <source>去配置</source>
        <translation>to setting</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Whisper模型(声学识别)</source>
        <translation>Whisper(Acoustic identification)</translation>
    </message>
    <message>
        <source>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</source>
        <translation>The recognition region (%1, %2, %3 x %4) lies outside the picture of %5 x %6</translation>
    </message>
    <message>
        <source>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</source>
        <translation>The video ends at %1 ms, before %2 ms: the file is cut short or damaged</translation>
    </message>
    <message>
        <source>The file cannot be changed while the task runs</source>
        <translation>The file cannot be changed while the task runs</translation>
    </message>
    <message>
        <source>The file cannot be played</source>
        <translation>The file cannot be played</translation>
    </message>
    <message>
        <source>A speech task has no picture to preview</source>
        <translation>A speech task has no picture to preview</translation>
    </message>
</context>
<context>
    <name>OcrModelCheck</name>
    <message>
        <source>%1: the model has no input or no output.</source>
        <translation>%1: the model has no input or no output.</translation>
    </message>
    <message>
        <source>%1: the model's input is not a tensor.</source>
        <translation>%1: the model's input is not a tensor.</translation>
    </message>
    <message>
        <source>%1: the model does not take a float image of three planes; its input is %2.</source>
        <translation>%1: the model does not take a float image of three planes; its input is %2.</translation>
    </message>
    <message>
        <source>%1: the model's output is not a tensor.</source>
        <translation>%1: the model's output is not a tensor.</translation>
    </message>
    <message>
        <source>%1: the model's output is not 32-bit float (element type %2).</source>
        <translation>%1: the model's output is not 32-bit float (element type %2).</translation>
    </message>
    <message>
        <source>%1: the model's output %2 has %3 dimensions where %4 are needed: is it the right model for this place?</source>
        <translation>%1: the model's output %2 has %3 dimensions where %4 are needed: is it the right model for this place?</translation>
    </message>
    <message>
        <source>%1 does not belong to the recognition model %2: the model reads %3 classes, the character list gives %4 (its %5 characters, the blank and the space).</source>
        <translation>%1 does not belong to the recognition model %2: the model reads %3 classes, the character list gives %4 (its %5 characters, the blank and the space).</translation>
    </message>
</context>
<context>
    <name>PPOCRSettingQtWidgetsClass</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>如果有多个GPU设备！
请在任务栏管理器 - 性能 获取高性能显卡位置, 
比如有GPU 0 、GPU 1。GPU后面跟着数字就是显卡硬件位置, 
然后在 显卡硬件位置 上填写（通常填0或者1或者2)
</source>
        <translation>If there are several GPU devices:
find the position of the high-performance graphics card in the task manager - performance, 
for example GPU 0, GPU 1. The number after GPU is the graphics hardware position, 
then enter it in the graphics hardware position (usually 0, 1 or 2)
</translation>
    </message>
    <message>
        <source>系统自带-简体中文-轻量模型</source>
        <translation>Built-in - Simplified Chinese - lightweight model</translation>
    </message>
    <message>
        <source>系统自带-简体繁体英文日文-轻量模型</source>
        <translation>Built-in - Simplified/Traditional Chinese, English, Japanese - lightweight model</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>可加载模型文件夹</source>
        <translation>The model folder can be loaded</translation>
    </message>
    <message>
        <source>不可加载模型文件夹</source>
        <translation>The model folder cannot be loaded</translation>
    </message>
    <message>
        <source>不可加模型文件夹</source>
        <translation>The model folder cannot be loaded</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>电脑没有检查GPU设备！</source>
        <translation>No GPU device was found on this computer!</translation>
    </message>
    <message>
        <source>提醒</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <source>多个GPU设备！
请在任务栏管理器-性能 获取高性能显卡的位置,
然后在 显卡硬件位置 上填写。
</source>
        <translation>Several GPU devices!
Find the position of the high-performance graphics card in the task manager - performance,
then enter it in the graphics hardware position.
</translation>
    </message>
</context>
<context>
    <name>PPOCRSettingQtWidgetsClassClass</name>
    <message>
        <source>通用</source>
        <translation>General</translation>
    </message>
    <message>
        <source>GPU显卡加速</source>
        <translation>GPU acceleration</translation>
    </message>
    <message>
        <source>显卡硬件位置：</source>
        <translation>Graphics hardware position:</translation>
    </message>
    <message>
        <source>多张显卡，可以通过任务栏管理器，查看GPU的位置。</source>
        <translation>With several graphics cards, the task manager shows the position of each GPU.</translation>
    </message>
    <message>
        <source>多线程</source>
        <translation>Threads</translation>
    </message>
    <message>
        <source>默认识别间隔帧：</source>
        <translation>Default frame step:</translation>
    </message>
    <message>
        <source>合并识别区(多行字幕并且靠紧谨慎启用)</source>
        <translation>Merge text boxes (careful with close multi-line subtitles)</translation>
    </message>
    <message>
        <source>识别区宽度增数：</source>
        <translation>Region width increment:</translation>
    </message>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>show storage location</translation>
    </message>
    <message>
        <source>模型设置</source>
        <translation>model settings</translation>
    </message>
    <message>
        <source>模型文件夹选择</source>
        <translation>Model folder</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>verify availability</translation>
    </message>
    <message>
        <source>*需要选择正确的模型文件夹才能工作（文件夹里有rec.onnx、cls.onnx、det.onnx、keys.txt四个文件）。
*需要更高精度的模型，在“手动下载模型”中跳转下载更多语言的模型文件。
*苹果系统GPU加速需 macOS ≥14.0，且模型文件夹路径需包含 macOSGPU/rec.mlmodelc, macOSGPU/det.mlmodelc, macOSGPU/keys.txt。
*适合横向的文字识别。
*Win系统GPU加速需要显存4G的独立显卡。</source>
        <translation>*A correct model folder must be chosen (it holds the four files rec.onnx, cls.onnx, det.onnx and keys.txt).
*For more accurate models and more languages, download model files through "Manually download the model".
*GPU acceleration on Apple systems needs macOS ≥14.0, and the model folder must contain macOSGPU/rec.mlmodelc, macOSGPU/det.mlmodelc, macOSGPU/keys.txt.
*Suited to horizontal text.
*GPU acceleration on Windows needs a dedicated graphics card with 4 GB of memory.</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型包 -&gt; 刷新-&gt;选择模型文件夹 -&gt; 验证是否可用</source>
        <translation>Tutorial: download the model package -&gt; Refresh -&gt; choose the model folder -&gt; verify availability</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型文件包.
2,复制模型文件夹到模型储存位置
3,选择下载的模型文件夹名称 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Download the model package from the web page.
2, Copy the model folder to the model storage location
3, Select the name of the downloaded model folder
4, Verify that the model is available</translation>
    </message>
</context>
<context>
    <name>SRTCustomItem</name>
    <message>
        <source>error format '00:00:00,000'</source>
        <translation>error format '00:00:00,000'</translation>
    </message>
    <message>
        <source>结束时间不能早于开始时间</source>
        <translation>The end cannot be earlier than the start</translation>
    </message>
    <message>
        <source>插入当前时间点</source>
        <translation>Insert current time</translation>
    </message>
    <message>
        <source>识别当前时间内容</source>
        <translation>Recognize the current frame</translation>
    </message>
</context>
<context>
    <name>SRTCustomItemClass</name>
    <message>
        <source>译文</source>
        <translation>Translation</translation>
    </message>
</context>
<context>
    <name>SRTQListWidget</name>
    <message>
        <source>新建字幕块</source>
        <translation>New subtitle block</translation>
    </message>
</context>
<context>
    <name>SettingSpanelQtWidgetsClassClass</name>
    <message>
        <source>设置</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Whisper模型设置</source>
        <translation>Whisper Settung</translation>
    </message>
    <message>
        <source>PaddleOCR设置</source>
        <translation>PaddleOCR settings</translation>
    </message>
    <message>
        <source>通用设置</source>
        <translation>General settings</translation>
    </message>
</context>
<context>
    <name>SrtFindVC</name>
    <message>
        <source>查找和替换</source>
        <translation>Find and replace</translation>
    </message>
    <message>
        <source>没有查到 %1 匹配内容</source>
        <translation>No match for %1</translation>
    </message>
    <message>
        <source>先查找</source>
        <translation>Search first</translation>
    </message>
    <message>
        <source>请先查找</source>
        <translation>Please search first</translation>
    </message>
</context>
<context>
    <name>SrtFindVCClass</name>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>查找内容：</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>替换内容：</source>
        <translation>Replace with:</translation>
    </message>
    <message>
        <source>替换全部</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>查找上一处</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>查找下一处</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>无法保存设置，本次的设置更改在退出后会丢失。
设置文件：%1</source>
        <translation>The settings cannot be saved; changes made in this run will be lost when the program ends.
Settings file: %1</translation>
    </message>
</context>
<context>
    <name>SubtitleAreaAnalysis</name>
    <message>
        <source>分析字幕位置</source>
        <translation>Analyse subtitle position</translation>
    </message>
    <message>
        <source>分析已取消，识别区域保持不变。</source>
        <translation>The analysis was cancelled; the recognition region is unchanged.</translation>
    </message>
    <message>
        <source>没有找到位置固定的字幕，识别区域保持不变。</source>
        <translation>No subtitles in a fixed position were found; the recognition region is unchanged.</translation>
    </message>
    <message>
        <source>分析字幕位置失败，识别区域保持不变。</source>
        <translation>The subtitle position could not be analysed; the recognition region is unchanged.</translation>
    </message>
</context>
<context>
    <name>TaskCustomItem</name>
    <message>
        <source>文件丢失</source>
        <translation>file missing</translation>
    </message>
    <message>
        <source>未知状态</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>识别中</source>
        <translation>Identifying</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>completed</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>链接文件</source>
        <translation>link file</translation>
    </message>
</context>
<context>
    <name>TaskCustomItemClass</name>
    <message>
        <source>截图</source>
        <translation>thumbnail</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>length</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>state</translation>
    </message>
    <message>
        <source>重新链接</source>
        <translation>relink</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>edit</translation>
    </message>
</context>
<context>
    <name>TaskListWidgetsClass</name>
    <message>
        <source>选择视频文件</source>
        <translation>select video file</translation>
    </message>
    <message>
        <source>以下文件不能导入</source>
        <translation>File import failed</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>成功：</source>
        <translation>success:</translation>
    </message>
    <message>
        <source>失败:</source>
        <translation>fail:</translation>
    </message>
    <message>
        <source>导出统计</source>
        <translation>export statistics</translation>
    </message>
    <message>
        <source>显示输出文件夹</source>
        <translation>show output folder</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>close</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>列表为空,先添加文件</source>
        <translation>The list is empty, add files first</translation>
    </message>
    <message>
        <source>列表为空,是否继续保存</source>
        <translation>The list is empty, whether to continue saving</translation>
    </message>
    <message>
        <source>保存工程</source>
        <translation>save project</translation>
    </message>
    <message>
        <source>保存失败，原文件未改动</source>
        <translation>Saving failed, the existing file was left unchanged</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>打开新项目，会覆盖当前项目。是否打开</source>
        <translation>Opening a new project will overwrite the current project. whether to open</translation>
    </message>
    <message>
        <source>打开工程</source>
        <translation>open project</translation>
    </message>
    <message>
        <source>不是工程文件，或者文件已损坏，未能打开</source>
        <translation>Not a project file, or the file is damaged; it was not opened</translation>
    </message>
    <message>
        <source>工程版本和本软件版本不一致，可能打不开</source>
        <translation>The project version is inconsistent with the software version, and may not be opened</translation>
    </message>
    <message>
        <source>工程版本号:</source>
        <translation>Project version number:</translation>
    </message>
    <message>
        <source>自动保存必须设置保存工程文件</source>
        <translation>Automatic saving needs a project file to save to</translation>
    </message>
</context>
<context>
    <name>TaskListWidgetsClassClass</name>
    <message>
        <source>导出所有srt</source>
        <translation>export all srt</translation>
    </message>
    <message>
        <source>导出所有txt</source>
        <translation>export all txt</translation>
    </message>
    <message>
        <source>将音频或视频文件拖放到这里</source>
        <translation>Drag and drop audio or video files here</translation>
    </message>
    <message>
        <source>一款通过AI人工智能，快速准确识别音频或视频内文字的软件。</source>
        <translation>A software that quickly and accurately recognizes text in audio or video through AI artificial intelligence.</translation>
    </message>
    <message>
        <source>打开工程</source>
        <translation>open project</translation>
    </message>
    <message>
        <source>保存工程</source>
        <translation>save project</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>start</translation>
    </message>
</context>
<context>
    <name>TaskQListWidget</name>
    <message>
        <source>显示源文件</source>
        <translation>show source file</translation>
    </message>
    <message>
        <source>显示输出文件</source>
        <translation>show output file</translation>
    </message>
    <message>
        <source>打开编辑器</source>
        <translation>open editor</translation>
    </message>
    <message>
        <source>拷贝属性</source>
        <translation>copy attributes</translation>
    </message>
    <message>
        <source>粘贴属性</source>
        <translation>paste attributes</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>reset</translation>
    </message>
    <message>
        <source>仅重置状态</source>
        <translation>reset state only</translation>
    </message>
    <message>
        <source>状态设置完成</source>
        <translation>set state to completed</translation>
    </message>
    <message>
        <source>导出srt字幕</source>
        <translation>Export srt subtitles</translation>
    </message>
    <message>
        <source>导出txt文本</source>
        <translation>export txt text</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>delete</translation>
    </message>
    <message>
        <source>保存srt文件</source>
        <translation>save the srt file</translation>
    </message>
    <message>
        <source>保存txt文件</source>
        <translation>save the txt file</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>error</translation>
    </message>
    <message>
        <source>粘贴板没有内容</source>
        <translation>The clipboard is empty</translation>
    </message>
    <message>
        <source>粘贴板内容格式不正确！请从新复制</source>
        <translation>The clipboard content is not in the right format! Please copy again</translation>
    </message>
    <message>
        <source>拷贝完成</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>/n 仅拷贝选中的第一项</source>
        <translation>/n only the first selected item was copied</translation>
    </message>
    <message>
        <source>选择要粘贴设置属性</source>
        <translation>Choose the settings to paste</translation>
    </message>
    <message>
        <source>识别框</source>
        <translation>recognition region</translation>
    </message>
    <message>
        <source>识别帧间隔</source>
        <translation>recognition frame interval</translation>
    </message>
    <message>
        <source>识别主语言(识别引擎)</source>
        <translation>main recognition language (engine)</translation>
    </message>
    <message>
        <source>VAD设置和智能过滤</source>
        <translation>VAD settings and smart filter</translation>
    </message>
    <message>
        <source>识别时间范围出入点</source>
        <translation>in and out points of the recognition range</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>粘贴完成</source>
        <translation>Pasted</translation>
    </message>
    <message>
        <source>粘贴完成
以下视频尺寸不一致！可能导致错位
</source>
        <translation>Pasted
The following videos differ in size! The regions may be misplaced
</translation>
    </message>
    <message>
        <source>%1  %2...  模板：%3  视频：%4 
</source>
        <translation>%1  %2...  template: %3  video: %4 
</translation>
    </message>
</context>
<context>
    <name>TranslationVC</name>
    <message>
        <source>多语言设置</source>
        <translation>Multilingual settings</translation>
    </message>
    <message>
        <source>错误!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>错误!没有处理对象</source>
        <translation>Error! No task to process</translation>
    </message>
    <message>
        <source>翻译失败</source>
        <translation>Translation failed</translation>
    </message>
    <message>
        <source>服务器的回复缺少译文</source>
        <translation>the server's reply holds no translation</translation>
    </message>
    <message>
        <source>翻译成功</source>
        <translation>Translation succeeded</translation>
    </message>
    <message>
        <source>登录才能继续</source>
        <translation>Log in to continue</translation>
    </message>
    <message>
        <source>去登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TranslationVCClass</name>
    <message>
        <source>启动多语言字幕</source>
        <translation>Enable multilingual subtitles</translation>
    </message>
    <message>
        <source>字幕原语言:</source>
        <translation>Subtitle source language:</translation>
    </message>
    <message>
        <source>翻译目标语言</source>
        <translation>Translation target language</translation>
    </message>
    <message>
        <source>一键翻译</source>
        <translation>Translate</translation>
    </message>
</context>
<context>
    <name>UpdateChecker</name>
    <message>
        <source>本地版本</source>
        <translation>local version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>new version</translation>
    </message>
    <message>
        <source>更新内容</source>
        <translation>update content</translation>
    </message>
    <message>
        <source>检测到新版本</source>
        <translation>new version detected</translation>
    </message>
    <message>
        <source>去更新</source>
        <translation>to update</translation>
    </message>
    <message>
        <source>跳过本版本更新</source>
        <translation>Skip this version update</translation>
    </message>
    <message>
        <source>下次再说</source>
        <translation>next time</translation>
    </message>
</context>
<context>
    <name>UserModule</name>
    <message>
        <source>服务器的回复无法识别</source>
        <translation>The server's reply could not be read</translation>
    </message>
    <message>
        <source>email is Empty</source>
        <translation>email is Empty</translation>
    </message>
    <message>
        <source>email or password or mailcode is Empty</source>
        <translation>email or password or mailcode is Empty</translation>
    </message>
    <message>
        <source>请求超时</source>
        <translation>Request timed out</translation>
    </message>
    <message>
        <source>服务器没有返回登录凭据</source>
        <translation>The server returned no sign-in token</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgets</name>
    <message>
        <source>预览识别失败</source>
        <translation>Preview failed</translation>
    </message>
    <message>
        <source>添加SRT字幕文件</source>
        <translation>Add SRT subtitle file</translation>
    </message>
    <message>
        <source>Files (*.srt)</source>
        <translation>Files (*.srt)</translation>
    </message>
    <message>
        <source>删除所有字幕内容</source>
        <translation>Delete all subtitles</translation>
    </message>
    <message>
        <source>繁体转简体</source>
        <translation>Traditional to Simplified Chinese</translation>
    </message>
    <message>
        <source>转换完成</source>
        <translation>Conversion complete</translation>
    </message>
</context>
<context>
    <name>VideoQtWidgetsClass</name>
    <message>
        <source>主要语言</source>
        <translation>language</translation>
    </message>
    <message>
        <source>识别间隔</source>
        <translation>recognition rate</translation>
    </message>
    <message>
        <source>预览</source>
        <translation>preview</translation>
    </message>
    <message>
        <source>保存返回列表</source>
        <translation>save return list</translation>
    </message>
</context>
<context>
    <name>WhisperCPPModelsSettingQtWidgetsClass</name>
    <message>
        <source>没有选择模型文件</source>
        <translation>No model file was chosen</translation>
    </message>
    <message>
        <source>选择保存目录</source>
        <translation>Choose save directory</translation>
    </message>
    <message>
        <source>可加载模型</source>
        <translation>Model files are available</translation>
    </message>
    <message>
        <source>不可加载模型</source>
        <translation>Model file not available</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>已经重置Whisper模型加载
</source>
        <translation>The Whisper model will be loaded again
</translation>
    </message>
</context>
<context>
    <name>WhisperCPPModelsSettingQtWidgetsClassClass</name>
    <message>
        <source>模型存储位置：</source>
        <translation>Model storage location:</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>显示存储位置</source>
        <translation>show storage location</translation>
    </message>
    <message>
        <source>模型设置</source>
        <translation>model settings</translation>
    </message>
    <message>
        <source>模型选择</source>
        <translation>model selection</translation>
    </message>
    <message>
        <source>加载模型</source>
        <translation>load model</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>break</translation>
    </message>
    <message>
        <source>验证是否可用</source>
        <translation>verify availability</translation>
    </message>
    <message>
        <source>默认预选识别语言</source>
        <translation>Default pre-selected recognition language</translation>
    </message>
    <message>
        <source>GPU加速</source>
        <translation>GPU acceleration</translation>
    </message>
    <message>
        <source>每行最大字数限制（实验性）</source>
        <translation>Maximum word limit per line (experimental)</translation>
    </message>
    <message>
        <source>显示后台记录</source>
        <translation>Show the log</translation>
    </message>
    <message>
        <source>*推荐在cpu支持AVX指令的电脑上使用,没有目前识别特别慢.
*模型文件大小越大准确率越高识别时间越久.
*模型文件名称带有“en”或者“English”为纯英文模型对英文识别率更高.其他为多语言模型
*通常默认选择“Medium”(1.53GB)模型.</source>
        <translation>*It is recommended to use it on a computer whose cpu supports AVX instructions, and it is not particularly slow at present.
*The larger the model file size, the higher the accuracy and the longer the recognition time.
*The model file name with "en" or "English" means that the pure English model has a higher recognition rate for English. Others are multilingual models
*Usually the "Medium" (1.53GB) model is selected by default.</translation>
    </message>
    <message>
        <source>*N卡CUDA加速！请点击-跳转网页下载-按教程配置GPU加速。
*GPU加速只支持N卡</source>
        <translation>*CUDA acceleration on NVIDIA cards: click "Jump to the web page to download" and set up GPU acceleration as the tutorial says.
*GPU acceleration supports NVIDIA cards only</translation>
    </message>
    <message>
        <source>自动下载模型</source>
        <translation>Download models automatically</translation>
    </message>
    <message>
        <source>安装教程：下载模型 -&gt; 刷新 -&gt; 加载模型</source>
        <translation>Tutorial: download model -&gt; break -&gt; load model</translation>
    </message>
    <message>
        <source>！！！由于网络原因！请选择手动下载模型</source>
        <translation>!!! Because of network conditions, please download the model manually</translation>
    </message>
    <message>
        <source>手动下载模型</source>
        <translation>Manually download the model</translation>
    </message>
    <message>
        <source>跳转网页下载</source>
        <translation>Jump to the web page to download</translation>
    </message>
    <message>
        <source>使用教程:
1,到网页下载模型.
2,复制模型文件到模型储存位置
3,选择下载的模型 
4,验证模型是否可用</source>
        <translation>Tutorial:
1, Go to the website to download the model.
2, Copy the model file to the model storage location
3, Select the downloaded model
4, Verify that the model is available</translation>
    </message>
</context>
<context>
    <name>Whisper_bin_GPU_strategy</name>
    <message>
        <source>The model file is damaged: %1</source>
        <translation>The model file is damaged: %1</translation>
    </message>
</context>
</TS>
