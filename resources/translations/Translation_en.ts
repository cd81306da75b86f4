<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
    <name>MyWhisperUtils</name>
    <message>
        <source>Whisper模型CPU+GPU(声学识别)</source>
        <translation>WhisperCPU+GPU(Acoustic identification)</translation>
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
</context>
<context>
    <name>SRTCustomItem</name>
    <message>
        <source>error format &apos;00:00:00,000&apos;</source>
        <translation>error format &apos;00:00:00,000&apos;</translation>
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
        <translation>the server&apos;s reply holds no translation</translation>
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
    <name>UserModule</name>
    <message>
        <source>服务器的回复无法识别</source>
        <translation>The server&apos;s reply could not be read</translation>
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
</TS>
